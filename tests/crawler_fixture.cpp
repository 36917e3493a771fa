// The crawler test fixture (see crawler_fixture.h).
#include "crawler_fixture.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "cp932.h"
#include "settings_file.h"
#include "text.h"
#include "url_store.h"

namespace harvalo::testing {

CrawlerFixture::CrawlerFixture(const HttpTimeouts& timeouts)
    : server(site.path(), site.file("requests.log")), http("Harvalo", CrawlLimits{}.httpTimeouts(timeouts), "", platform) {
  std::filesystem::create_directory(downloadFolder());
}

void CrawlerFixture::writeSettings(const std::string& floorKb, int mediaOption, const std::u16string& line7) {
  CrawlerSettings settings = defaultSettings(downloadFolder(), u"01-23-2004");
  settings.sizeFloorKb = fromUtf8(floorKb);
  settings.reserved = line7;
  // A negative option leaves the default line as it is.
  if (mediaOption >= 0) settings.mediaLine += decimalText(mediaOption);
  harvalo::writeSettings(folder.path(), settings);
}

void CrawlerFixture::reserve(const std::string& address) { folder.write("yoyaku.txt", address + "\r\n\r\n\r\n"); }

void CrawlerFixture::run(CrawlLimits limits) {
  crawler = std::make_unique<Crawler>(folder.path(), view, platform, http, limits);
  crawler->run();
}

std::vector<std::pair<std::string, std::string>> CrawlerFixture::downloads() const {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::directory_iterator(downloadFolder())) {
    std::string name = entry.path().filename().string();
    files.emplace_back(name, folder.read("downloads/" + name));
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> CrawlerFixture::crawlOrder(const ScriptedCrawlerView& of) const {
  const std::string base = server.url("");
  std::vector<std::string> pages;
  std::u16string last;
  for (const std::u16string& text : of.addressHistory) {
    const std::string address = toUtf8(text);
    // Only repeats in a row are dropped: A, A, B, A gives A, B, A. Addresses outside the server
    // are left out but still end a row.
    if (text != last && address.rfind(base, 0) == 0) pages.push_back(address.substr(base.size()));
    last = text;
  }
  return pages;
}

StoreEntries CrawlerFixture::storeRecords() const { return storeEntries(folder.file("keyurl.dat")); }

}  // namespace harvalo::testing
