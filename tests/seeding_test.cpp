// The first start's engine: the form of the built-in site list, the pause (also across
// midnight), and the store it builds.
#include "seeding.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "cp932.h"
#include "scripted_platform.h"
#include "temp_folder.h"
#include "url_store.h"

namespace harvalo {
namespace {

TEST(SeedingTest, TheSiteListHasItsForm) {
  std::set<std::string> seen;
  int hostOnly = 0, hostAndSlash = 0, oneSegment = 0, numeric = 0;
  const std::regex host(R"(https?://[a-z0-9.-]+)");
  const std::regex withSlash(R"(https?://[a-z0-9.-]+/)");
  const std::regex segment(R"(https?://[a-z0-9.-]+/[A-Za-z0-9_.-]+/)");
  const std::regex ipv4(R"(https?://\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}/?)");
  for (const char16_t* site : kBuiltInSites) {
    std::string address = toUtf8(site);
    EXPECT_TRUE(seen.insert(address).second) << address;
    EXPECT_GE(address.size(), 20u) << address;
    EXPECT_LE(address.size(), 37u) << address;
    if (std::regex_match(address, host)) ++hostOnly;
    if (std::regex_match(address, withSlash)) ++hostAndSlash;
    if (std::regex_match(address, segment)) ++oneSegment;
    if (std::regex_match(address, ipv4)) ++numeric;
  }
  EXPECT_EQ(seen.size(), 52u);
  EXPECT_EQ(hostOnly, 50);
  EXPECT_EQ(hostAndSlash, 1);
  EXPECT_EQ(oneSegment, 1);
  EXPECT_EQ(numeric, 1);
}

TEST(SeedingTest, ThePauseLastsThreeSecondsAlsoAcrossMidnight) {
  for (double start : {12 * 3600.0, 86399.0}) {
    testing::TempFolder folder;
    ScriptedPlatform platform;
    platform.seconds = start;
    platform.secondsStep = 0.25;
    int repaints = 0;
    runSeeding(folder.path(), platform, [&] { ++repaints; });
    // The clock moves a quarter second per reading: the twelfth reading after the first ends the
    // pause, with the window's events handled after each of the eleven before it.
    EXPECT_EQ(platform.idles, 11) << start;
    EXPECT_EQ(platform.yields, 11);  // the rebuild itself processes no events
    EXPECT_EQ(repaints, 51);         // after every record but the first
  }
}

TEST(SeedingTest, TheStoreHoldsTheSitesQueuedInListOrder) {
  testing::TempFolder folder;
  ScriptedPlatform platform;
  platform.secondsStep = 1.0;
  runSeeding(folder.path(), platform, [] {});
  UrlStore store;
  store.openStore(folder.path());
  ASSERT_EQ(store.recordCount(), 52);
  for (int32_t n = 1; n <= 52; ++n) {
    EXPECT_EQ(store.readRecord(n).mark(), u"0");
    EXPECT_EQ(store.readRecord(n).trimmedUrl(), kBuiltInSites[static_cast<size_t>(n - 1)]);
  }
  EXPECT_EQ(store.findQueueCursor(), 1);
  std::string list = folder.read("sswork.txt");
  EXPECT_EQ(list.substr(0, 31), "0https://commons.wikimedia.org\r");
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 52);
}

}  // namespace
}  // namespace harvalo
