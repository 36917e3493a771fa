// Figures for the memory a crawl takes on hostile pages: the engine with the scripted HTTP client
// and platform (no network, no window), today's web chosen, one page of each kind reserved and
// crawled alone, one transfer at a time and several. Every allocation of the program goes through
// the operator new below, which counts the bytes held and their peak, so the peak is that of the
// work on the page (not the process's resident size), between yields as well.
// Prints, for each page, its size and the peak above what was held before the crawl, in MiB.
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<size_t> held{0}, peakHeld{0};
void* counted(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const size_t now = held += malloc_usable_size(p);
  size_t peak = peakHeld;
  while (now > peak && !peakHeld.compare_exchange_weak(peak, now)) {
  }
  return p;
}
void uncounted(void* p) {
  if (p == nullptr) return;
  held -= malloc_usable_size(p);
  std::free(p);
}
}  // namespace

void* operator new(size_t size) { return counted(size); }
void* operator new[](size_t size) { return counted(size); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, size_t) noexcept { uncounted(p); }
void operator delete[](void* p, size_t) noexcept { uncounted(p); }

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crawler.h"
#include "scripted_crawler_view.h"
#include "scripted_http_client.h"
#include "scripted_platform.h"
#include "settings_file.h"

namespace harvalo {
namespace {

constexpr size_t kMiB = size_t{1} << 20;


struct Page {
  const char* what;
  std::string body;
};

// Pages of about `size` bytes, each hostile in its own way.
std::vector<Page> hostilePages(size_t size) {
  std::vector<Page> pages;
  {
    std::string p = "<img srcset=\"";
    for (size_t i = 0; p.size() < size; ++i) p += "a" + std::to_string(i % 10) + ".jpg " + std::to_string(i % 9000 + 1) + "w,";
    pages.push_back({"a srcset of millions of candidates", p + "\">"});
  }
  {
    std::string p = "<img srcset=\"";
    while (p.size() < size) p += "a.jpg,";
    pages.push_back({"a srcset of one candidate in 6 bytes", p + "\">"});
  }
  {
    std::string p;
    while (p.size() < size) p += "<img data-src=\"" + std::string(1 << 20, 'x') + ".jpg\" alt=\"" + std::string(1 << 20, 'y') + "\">";
    pages.push_back({"attributes of a megabyte", p});
  }
  {
    std::string p = "<a title=\"" + std::string(size, 'z') + "\" href=\"x.html\">";
    pages.push_back({"one attribute of the whole page", p});
  }
  {
    std::string p;
    while (p.size() < size / 2) p += "<div><span>";
    pages.push_back({"deep nesting", p + "<img src=\"deep.jpg\">"});
  }
  {
    std::string p;
    for (size_t i = 0; p.size() < size; ++i) p += "<b>";
    pages.push_back({"millions of tags", p});
  }
  {
    std::string p = "<a href=\"/";
    while (p.size() < size) p += "&#x5199;&amp;&#12354;";
    pages.push_back({"character references", p + ".html\">"});
  }
  {
    std::string p;
    for (size_t i = 0; p.size() < size; ++i) p += "<a href=\"p" + std::to_string(i) + ".html\"><img src=\"i" + std::to_string(i) + ".jpg\">";
    pages.push_back({"links and pictures, 10000 and more", p});
  }
  return pages;
}

// `chain` pages of this kind: alone, reserved; or more, all linked from a reserved first page, so
// that several in flight fetch them ahead while the crawl works through one.
size_t peakOfACrawl(const Page& page, CrawlLimits limits, int chain = 1) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("harvalo-hostile-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "downloads");
  CrawlerSettings settings = defaultSettings((folder / "downloads").string(), u"01-23-2004");
  settings.sizeFloorKb = u"1";
  settings.reserved = u"kinds=today";
  writeSettings(folder.string(), settings);
  std::ofstream(folder / "yoyaku.txt") << "http://h.example/page.html\r\n\r\n\r\n";
  std::ofstream(folder / "keyurl.dat");
  size_t peak = 0;
  {
    ScriptedHttpClient http;
    if (chain == 1) {
      http.answers["http://h.example/page.html"] = {page.body};
    } else {
      std::string hub;
      for (int n = 1; n <= chain; ++n) {
        hub += "<a href=\"page" + std::to_string(n) + ".html\">";
        http.answers["http://h.example/page" + std::to_string(n) + ".html"] = {page.body};
      }
      http.answers["http://h.example/page.html"] = {hub};
    }
    http.answers["http://h.example/robots.txt"] = {"", 0, 0, true, 404};
    http.pieceSize = 256 << 10;
    ScriptedPlatform platform;
    testing::ScriptedCrawlerView view;
    const size_t before = held;
    peakHeld = before;
    Crawler crawler(folder.string(), view, platform, http, limits);
    (void)crawler.run();
    peak = peakHeld - before;
  }
  std::filesystem::remove_all(folder);
  return peak;
}

}  // namespace
}  // namespace harvalo

int main(int argc, char** argv) {
  using namespace harvalo;
  const size_t size = (argc > 1 ? std::stoul(argv[1]) : 30) * kMiB;
  std::printf("page limit %zu MiB, bytes held ahead at most %zu MiB; peak heap above the start, MiB\n",
              CrawlLimits{}.maxPageBytes / kMiB, CrawlLimits{}.aheadBytes / kMiB);
  std::printf("%-40s %9s %14s %9s\n", "page", "size", "one at a time", "several");
  const std::vector<Page> pages = hostilePages(size);
  for (const Page& page : pages) {
    const size_t one = peakOfACrawl(page, CrawlLimits::oneAtATime());
    const size_t several = peakOfACrawl(page, CrawlLimits{});
    std::printf("%-40s %9.1f %14.1f %9.1f\n", page.what, static_cast<double>(page.body.size()) / kMiB,
                static_cast<double>(one) / kMiB, static_cast<double>(several) / kMiB);
    std::fflush(stdout);
  }
  // Fourteen such pages in a row: several in flight hold the pages fetched ahead besides.
  const size_t one = peakOfACrawl(pages[1], CrawlLimits::oneAtATime(), 14);
  const size_t several = peakOfACrawl(pages[1], CrawlLimits{}, 14);
  std::printf("%-40s %9.1f %14.1f %9.1f\n", "14 of the dense srcset in a row", 14.0 * static_cast<double>(pages[1].body.size()) / kMiB,
              static_cast<double>(one) / kMiB, static_cast<double>(several) / kMiB);
  return 0;
}
