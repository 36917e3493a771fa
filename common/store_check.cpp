// The URL store check (see store_check.h). The store is read through UrlStore, so that memory
// stays bounded for a file of any length: beside the store's own reading, four numbers and one
// address hash per record.
#include "store_check.h"

#include <functional>
#include <string_view>
#include <unordered_map>

#include "cp932.h"
#include "file.h"
#include "formats.h"
#include "url_record.h"
#include "url_store.h"

namespace harvalo {

StoreCheck checkStore(const std::string& path, size_t maxProblems) {
  StoreCheck check;
  auto problem = [&](const std::string& text) {
    if (check.problems.size() < maxProblems) check.problems.push_back(text);
  };
  if (!fileExists(path)) return check;
  UrlStore store;
  store.openFile(path, true);
  check.fileLength = fileLength(path);
  check.records = store.recordCount();
  if (check.fileLength % static_cast<int64_t>(kRecordSize) != 0) {
    problem("length " + std::to_string(check.fileLength) + " is not a multiple of 192 (a cut record at the end)");
  }
  if (store.fileRecordCount() > store.recordCount()) {
    problem("the file holds " + std::to_string(store.fileRecordCount()) + " records; no link can reach one past " +
            std::to_string(kMaxLinkValue));
  }
  const int32_t n = check.records;
  const auto at = [](int32_t i) { return static_cast<size_t>(i); };

  // Links and repeated addresses, in record order. A repeat is looked for by a hash of the
  // address first; records with the same hash are compared whole.
  std::vector<int32_t> parent(at(n) + 1, 0);
  std::vector<bool> upperChild(at(n) + 1, false);
  std::unordered_multimap<size_t, int32_t> seen;
  seen.reserve(at(n));
  for (int32_t i = 1; i <= n; ++i) {
    const UrlRecord r = store.readRecord(i);
    if (r.markByte() == kQueuedMark) {
      ++check.queued;
      if (check.firstQueued == 0) check.firstQueued = i;
    }
    const std::string key(r.trimmedUrlBytes());
    const size_t hash = std::hash<std::string_view>()(key);
    // Only the first record of each address is remembered, so a run of one repeated address
    // costs no more than distinct ones.
    bool repeat = false;
    auto range = seen.equal_range(hash);
    for (auto it = range.first; it != range.second && !repeat; ++it) {
      if (store.readRecord(it->second).trimmedUrlBytes() == key) {
        problem("record " + std::to_string(i) + " repeats the address of record " + std::to_string(it->second));
        repeat = true;
      }
    }
    if (!repeat) seen.emplace(hash, i);
    const int32_t links[] = {r.upperLink(), r.lowerLink()};
    for (int side = 0; side < 2; ++side) {
      const int32_t link = links[side];
      if (link == 0) continue;
      if (link == kDamagedLink) {
        problem("record " + std::to_string(i) + " has a damaged link field");
        continue;
      }
      if (link <= i || link > n) {
        problem("record " + std::to_string(i) + " has a link to " + std::to_string(link) + ", which is not a later record");
        continue;
      }
      if (parent[at(link)] != 0) {
        problem("record " + std::to_string(link) + " has two parents, " + std::to_string(parent[at(link)]) + " and " +
                std::to_string(i));
        continue;
      }
      parent[at(link)] = i;
      upperChild[at(link)] = side == 0;
    }
  }
  seen = {};

  // Depths, and the search order: every record's address must lie within the bounds that its
  // ancestors set. Parents have lower numbers, so one pass in record order reaches every parent first.
  std::vector<int32_t> depth(at(n) + 1, 0);
  std::vector<int32_t> lowBound(at(n) + 1, 0), highBound(at(n) + 1, 0);
  auto textOf = [&](int32_t i) { return fromCp932(store.readRecord(i).trimmedUrlBytes()); };
  double depthSum = 0;
  int32_t reached = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t p = parent[at(i)];
    if (i == 1) {
      depth[at(i)] = 1;
    } else if (p == 0 || depth[at(p)] == 0) {
      ++check.unlinked;
      problem("record " + std::to_string(i) + " is not reached from record 1");
      continue;
    } else {
      depth[at(i)] = depth[at(p)] + 1;
      lowBound[at(i)] = upperChild[at(i)] ? p : lowBound[at(p)];
      highBound[at(i)] = upperChild[at(i)] ? highBound[at(p)] : p;
      const std::u16string text = textOf(i);
      if ((lowBound[at(i)] != 0 && !(textOf(lowBound[at(i)]) < text)) ||
          (highBound[at(i)] != 0 && !(text < textOf(highBound[at(i)])))) {
        problem("record " + std::to_string(i) + " is out of search order under record " + std::to_string(p));
      }
    }
    ++reached;
    depthSum += depth[at(i)];
    if (depth[at(i)] > check.maxDepth) check.maxDepth = depth[at(i)];
  }
  check.meanDepth = reached ? depthSum / reached : 0;
  return check;
}

}  // namespace harvalo
