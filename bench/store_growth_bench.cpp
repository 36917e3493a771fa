// Figures for a store that grows from addresses that arrive sorted, as dated paths do
// ("/blog/2024/05/01/post01.html"), and nearly sorted: the time the crawler's insertion takes
// (a look when the page's links are planned, the insertion at its turn) with 0, 10000, 50000,
// 85000 and 119000 records stored, the look alone, a look for a stored address, the depth of the
// tree the addresses make, the first insertion (it reads the copy and builds the index), and the
// memory the index of the store's order holds beside the copy of the records.
//
//   store_growth_bench                       the table
//   store_growth_bench --write FOLDER N ORDER PORT VISITED
//       writes FOLDER/keyurl.dat: the first N addresses of ORDER (sorted or nearly) on
//       http://127.0.0.1:PORT, the first VISITED of them marked visited, the others queued
//       (for bench/store_growth_bench.py)
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cp932.h"
#include "file.h"
#include "store_check.h"
#include "throttled_event_pump.h"
#include "url_store.h"

using namespace harvalo;
using Steady = std::chrono::steady_clock;

namespace {

enum class Order { kSorted, kNearly };

// The i-th post of a blog that writes eight a day from 1 January 1980 (a new one from 2024 on:
// `fresh`), on the server at `port`.
std::string post(size_t i, int port, bool fresh) {
  const time_t day = static_cast<time_t>((fresh ? 19723 : 3652) + i / 8) * 86400;  // days since 1970
  std::tm date{};
  gmtime_r(&day, &date);
  char text[96];
  std::snprintf(text, sizeof text, "http://127.0.0.1:%d/blog/%04d/%02d/%02d/post%02zu.html", port,
                date.tm_year + 1900, date.tm_mon + 1, date.tm_mday, i % 8 + 1);
  return text;
}

// The order in which `count` addresses arrive: sorted, or nearly (one in ten moved up to 1000
// places later).
std::vector<size_t> arrival(size_t count, Order order) {
  std::vector<size_t> sequence(count);
  for (size_t i = 0; i < count; ++i) sequence[i] = i;
  if (order == Order::kNearly) {
    std::mt19937 random(7);
    for (size_t i = 0; i + 1 < count; i += 10) {
      const size_t j = std::min(count - 1, i + 1 + random() % 1000);
      std::swap(sequence[i], sequence[j]);
    }
  }
  return sequence;
}

std::string makeFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "harvalo-growth-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

void writeStore(const std::string& folder, size_t count, Order order, int port, size_t visited) {
  UrlStore store;
  store.openStore(folder);
  const std::vector<size_t> sequence = arrival(count, order);
  for (size_t k = 0; k < count; ++k) {
    store.insertUrl(fromUtf8(post(sequence[k], port, false)), k < visited ? u"1" : u"0", nullptr, nullptr);
  }
  store.closeStore();
}

size_t allocated() { return mallinfo2().uordblks; }

double secondsSince(Steady::time_point start) {
  return std::chrono::duration<double>(Steady::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::strcmp(argv[1], "--write") == 0) {
    const Order order = std::strcmp(argv[4], "nearly") == 0 ? Order::kNearly : Order::kSorted;
    writeStore(argv[2], std::strtoul(argv[3], nullptr, 10), order, std::atoi(argv[5]),
               std::strtoul(argv[6], nullptr, 10));
    return 0;
  }
  ThrottledEventPump events([] {});
  constexpr size_t kNew = 1000;  // insertions timed at each size: 119000 + 1 + 1000 fit under the cap
  std::printf("the crawler's insertion of %zu new addresses into a store of N dated addresses\n", kNew);
  std::printf("%-7s %7s %10s %12s %14s %14s %14s\n", "order", "N", "tree depth", "first insert", "per insertion",
              "its look", "a stored link");
  for (Order order : {Order::kSorted, Order::kNearly}) {
    for (size_t size : {size_t{0}, size_t{10000}, size_t{50000}, size_t{85000}, size_t{119000}}) {
      const std::string folder = makeFolder();
      writeStore(folder, size, order, 8080, size);
      const StoreCheck shape = checkStore(joinPath(folder, "keyurl.dat"));
      UrlStore store;
      store.openStore(folder);
      // The first look reads the copy and builds the index; the first append makes room in the
      // copy for the records to come (the copy is read at its size).
      int32_t cursor = 0;
      auto start = Steady::now();
      store.insertUrl(u"http://127.0.0.1:8080/", cursor, events);
      const double build = secondsSince(start);
      // New addresses as a crawl meets them, page by page: each looked up when its page's links
      // are planned and inserted at its turn, the look taken again.
      const std::vector<size_t> sequence = arrival(kNew, order);
      std::vector<std::u16string> fresh;
      for (size_t i : sequence) fresh.push_back(fromUtf8(post(i, 8080, true)));
      double looking = 0;
      start = Steady::now();
      for (size_t page = 0; page < kNew; page += 100) {
        std::vector<UrlStore::Place> places;
        const auto planned = Steady::now();
        for (size_t k = page; k < page + 100; ++k) places.push_back(store.locate(fresh[k]));
        looking += secondsSince(planned);
        for (size_t k = page; k < page + 100; ++k) store.insertUrl(fresh[k], cursor, events, &places[k - page]);
      }
      const double insertions = secondsSince(start);
      // Links to addresses the store holds already: one look each.
      std::mt19937 random(3);
      std::vector<std::u16string> old;
      for (size_t k = 0; k < kNew; ++k) old.push_back(fromUtf8(post(random() % (size + 1), 8080, false)));
      start = Steady::now();
      size_t held = 0;
      for (const std::u16string& address : old) held += store.contains(address);
      const double looks = secondsSince(start);
      std::printf("%-7s %7zu %10d %9.1f ms %11.0f ns %11.0f ns %11.0f ns\n",
                  order == Order::kSorted ? "sorted" : "nearly", size, shape.maxDepth, build * 1000,
                  insertions * 1e9 / kNew, looking * 1e9 / kNew, looks * 1e9 / kNew);
      if (held != (size > 0 ? kNew : 0)) std::printf("  (a stored address was not found: the benchmark is wrong)\n");
      store.closeStore();
      std::filesystem::remove_all(folder);
    }
  }

  // Memory at the store's largest: 120001 records of addresses that fill the 179-byte field.
  const std::string folder = makeFolder();
  {
    UrlStore store;
    store.openStore(folder);
    for (int i = 0; i < 120001; ++i) {
      char tail[16];
      std::snprintf(tail, sizeof tail, "%06d.html", i);
      std::string address = "http://127.0.0.1:8080/archive/";
      address += std::string(179 - address.size() - std::strlen(tail), 'x') + tail;
      store.insertUrl(fromUtf8(address), u"1", nullptr, nullptr);
    }
    store.closeStore();
  }
  UrlStore store;
  store.openStore(folder);
  store.readRecord(1);  // the copy, without the index
  const size_t before = allocated();
  store.contains(u"http://127.0.0.1:8080/");
  const size_t after = allocated();
  std::printf("the index at 120001 records of 179-byte addresses: %.1f MiB allocated (%.1f MiB as it counts "
              "its nodes), beside the copy's %.1f MiB\n",
              static_cast<double>(after - before) / (1 << 20), static_cast<double>(store.indexBytes()) / (1 << 20),
              120001.0 * 192 / (1 << 20));
  store.closeStore();
  std::filesystem::remove_all(folder);
  return 0;
}
