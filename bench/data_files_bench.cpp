// Figures for the data files: the crawler's insertion into a store growing to 120000 records,
// the rebuild of a 42000-line work list, and the queue scan of a store of 85000 visited records.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "address_corpus.h"
#include "file.h"
#include "store_check.h"
#include "store_rebuild.h"
#include "throttled_event_pump.h"
#include "url_store.h"
#include "work_list.h"

using namespace harvalo;
using Steady = std::chrono::steady_clock;

namespace {

double secondsSince(Steady::time_point start) {
  return std::chrono::duration<double>(Steady::now() - start).count();
}

std::string makeFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "harvalo-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

}  // namespace

int main() {
  const std::string folder = makeFolder();
  ThrottledEventPump events([] {});

  // Crawler-form insertion until the store holds 120000 records.
  std::vector<std::u16string> corpus = bench::makeAddressCorpus(400000);
  UrlStore store;
  store.openStore(folder);
  int32_t cursor = 0;
  size_t calls = 0;
  auto start = Steady::now();
  for (const auto& address : corpus) {
    if (store.recordCount() >= 120000) break;
    store.insertUrl(address, cursor, events);
    ++calls;
  }
  double insertSeconds = secondsSince(start);
  int32_t records = store.recordCount();
  store.closeStore();
  StoreCheck check = checkStore(joinPath(folder, "keyurl.dat"));
  std::printf("crawler insertUrl: %zu calls, %d records in %.2f s: %.0f inserts/s (%.0f appends/s)\n", calls, records,
              insertSeconds, static_cast<double>(calls) / insertSeconds, records / insertSeconds);
  std::printf("  tree depth: mean %.1f, max %d; store %s\n", check.meanDepth, check.maxDepth,
              check.whole() ? "whole" : check.problems.front().c_str());

  // Rebuild of a 42000-line work list: 30000 visited, then queued, as the organizer writes them.
  WorkList list;
  list.createWorkList(folder);
  for (size_t i = 0; i < 42000; ++i) list.addWorkLine(i < 30000 ? u"1" : u"0", corpus[(i * 7919) % corpus.size()]);
  list.closeWorkList();
  RebuildOptions options;
  options.skipShort = true;
  options.pumpEvents = true;
  options.afterAppend = [] {};
  start = Steady::now();
  rebuildStore(folder, options, events);
  double rebuildSeconds = secondsSince(start);
  check = checkStore(joinPath(folder, "keyurl.dat"));
  std::printf("rebuildStore of 42000 lines: %.3f s (%d records, depth mean %.1f max %d)\n", rebuildSeconds,
              check.records, check.meanDepth, check.maxDepth);

  // Queue scan of 85000 visited records and one queued record after them.
  {
    std::string bytes;
    std::string visited(192, ' ');
    visited[0] = '1';
    for (int i = 0; i < 85000; ++i) bytes += visited;
    std::string queued(192, ' ');
    queued[0] = '0';
    bytes += queued;
    replaceFileAtomically(joinPath(folder, "keyurl.dat"), bytes);
  }
  store.openStore(folder);
  start = Steady::now();
  int32_t found = store.findQueueCursor();
  double scanSeconds = secondsSince(start);
  std::printf("findQueueCursor over 85000 visited records: %.2f ms (cursor %d)\n", scanSeconds * 1000, found);
  store.closeStore();

  std::filesystem::remove_all(folder);
  return 0;
}
