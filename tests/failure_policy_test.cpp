// The crawler's failure policy: which codes are skipped and which end the run, the message that
// ends it, and what a C++ failure that is not ours counts as.
#include "failure_policy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <new>
#include <stdexcept>

#include "crawl_files.h"
#include "crawler.h"
#include "crawler_texts.h"
#include "failure.h"
#include "media_body.h"
#include "scripted_crawler_view.h"
#include "scripted_http_client.h"
#include "scripted_platform.h"
#include "settings_file.h"
#include "temp_folder.h"

namespace harvalo {
namespace {

TEST(FailurePolicyTest, SkipClasses) {
  struct Case {
    int code;
    bool skipped;
  } cases[] = {{13, true},   {14, true},    {51, true},   {52, true},   {53, true},  {76, true},   {1000, true},
               {35750, true}, {35778, true}, {0, false},   {6, false},   {7, false},  {9, false},   {58, false},
               {61, false},   {62, false},   {63, false},  {70, false},  {75, false}, {999, false}, {-1, false}};
  for (const Case& c : cases) EXPECT_EQ(isSkipped(c.code), c.skipped) << c.code;
}

TEST(FailurePolicyTest, ASkippedFailureLeavesWhatItWasToSetAndAnotherEndsTheRunWithItsMessage) {
  ScriptedPlatform platform;
  int closes = 0;
  FailurePolicy policy(platform, platform, [&] { ++closes; });
  int value = 1;
  EXPECT_EQ(policy.attempt([&] { value = 2; }), Attempt::kDone);
  EXPECT_EQ(policy.attempt([&] {
              throw Failure(kFileNotFound, "a missing file");
              value = 3;
            }),
            Attempt::kSkipped);
  EXPECT_EQ(value, 2);
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(closes, 0);

  // The end of the run is a value the caller must act on, not an exception.
  EXPECT_EQ(policy.attempt([] { throw Failure(kInputPastEnd, "a short file"); }), Attempt::kRunEnds);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, u" 62 予期しないエラーです、再起動して続きから取り込願います。");
  EXPECT_EQ(platform.messages[0].title, u"エラー");
  EXPECT_EQ(platform.messages[0].icon, MessageIcon::kError);
  EXPECT_EQ(closes, 1);
}

// Which transfer failures say that no page can be fetched now: only these end a run (and only
// while the system does not say it is online); every other is the page's or the file's own.
TEST(FailurePolicyTest, TheTroubleEachTransferFailureTells) {
  struct Case {
    int code;
    TransferTrouble trouble;
  } cases[] = {
      {kTransferNoRoute, TransferTrouble::kNoNetwork},
      {kTransferNoResolver, TransferTrouble::kNoNetwork},
      {kTransferCouldNotResolve, TransferTrouble::kOwn},
      {kTransferUnreachable, TransferTrouble::kOwn},
      {kTransferTimedOut, TransferTrouble::kOwn},
      {kTransferErrorAnswer, TransferTrouble::kOwn},
      {kTransferUntrustedCertificate, TransferTrouble::kUntrustedCertificate},
      {kTransferUnreadableTrustFile, TransferTrouble::kUnreadableTrustFile},
      {kDiskFull, TransferTrouble::kOwn},
  };
  for (const Case& c : cases) EXPECT_EQ(troubleOf(c.code), c.trouble) << c.code;
  ScriptedPlatform platform;
  FailurePolicy policy(platform, platform, [] {});
  for (Connectivity state : {Connectivity::kUnknown, Connectivity::kOffline}) {
    platform.networkState = state;
    EXPECT_EQ(policy.endingTrouble(kTransferNoRoute), std::u16string(kNoNetwork));
  }
  platform.networkState = Connectivity::kOnline;
  EXPECT_FALSE(policy.endingTrouble(kTransferNoResolver).has_value());  // the server's fault, then
  EXPECT_TRUE(policy.endingTrouble(kTransferUnreadableTrustFile).has_value());
  EXPECT_FALSE(policy.endingTrouble(kTransferUntrustedCertificate).has_value());
  EXPECT_FALSE(policy.endingTrouble(kTransferCouldNotResolve).has_value());
}

TEST(FailurePolicyTest, CodesOfFailuresThatAreNotOurs) {
  auto codeOf = [](auto thrown) { return FailurePolicy::codeOf(std::make_exception_ptr(thrown)); };
  EXPECT_EQ(codeOf(Failure(kDiskFull, "x")), kDiskFull);
  EXPECT_EQ(codeOf(std::bad_alloc()), 7);  // out of memory: reported, not skipped
  EXPECT_EQ(codeOf(std::runtime_error("x")), kInternalFailure);
}

// Each kind of failure the crawl meets, the code it carries, and what the crawl does with it: the
// page or the file is passed over and the crawl goes on, or the run ends there with its message.
// The crawl: the reserved page s/index.html links pic.jpg and next.html, which links last.jpg; one
// case makes one of them fail (in the classic crawl, or with today's web where the kind asks it).
TEST(FailurePolicyTest, EachKindOfFailureCarriesItsCodeAndIsPassedOverOrEndsTheRun) {
  const std::string s = "http://s.example/";
  using Answers = std::map<std::string, ScriptedHttpClient::Answer>;
  struct Case {
    const char* kind;
    std::function<void(Answers&, ScriptedPlatform&)> fail;
    bool todaysWeb;
    int code;                // the code the failure carries
    bool goesOn;             // passed over: the crawl goes on to the end of the queue
    std::u16string message;  // the run's last word to the user, none for none
    bool nextCrawled;        // next.html's page was taken
  };
  const std::u16string noMessage;
  const std::vector<Case> cases = {
      {"a page that cannot be reached", [&](Answers& a, ScriptedPlatform&) { a.erase(s + "next.html"); }, false,
       kTransferUnreachable, true, noMessage, true},
      // No failure: the error page is the page (its links are followed).
      {"a page's error answer", [&](Answers& a, ScriptedPlatform&) { a[s + "next.html"].status = 404; }, false, 0,
       true, noMessage, true},
      {"a page's transfer timed out", [&](Answers& a, ScriptedPlatform&) { a[s + "next.html"].failureCode = kTransferTimedOut; },
       false, kTransferTimedOut, true, noMessage, true},
      {"a download that cannot be reached", [&](Answers& a, ScriptedPlatform&) { a.erase(s + "pic.jpg"); }, false,
       kTransferUnreachable, true, noMessage, true},
      {"a download's error answer", [&](Answers& a, ScriptedPlatform&) { a[s + "pic.jpg"].status = 500; }, false,
       kTransferErrorAnswer, true, noMessage, true},
      {"a download cut short", [&](Answers& a, ScriptedPlatform&) { a[s + "pic.jpg"].failureCode = kTransferFailure + 18; },
       false, kTransferFailure + 18, true, noMessage, true},
      {"a download not of its kind", [&](Answers& a, ScriptedPlatform&) { a[s + "pic.jpg"].body = "<html>not a picture"; },
       true, kTransferNotItsKind, true, noMessage, true},
      {"a stream that cannot be one file (a live one)",
       [&](Answers& a, ScriptedPlatform&) {
         a[s + "index.html"].body += "<a href=\"live.m3u8\">\r\n";
         a[s + "live.m3u8"] = {"#EXTM3U\n#EXTINF:2,\nseg.ts\n"};
       },
       true, kTransferStreamRefused, true, noMessage, true},
      {"a page the robots.txt disallows",
       [&](Answers& a, ScriptedPlatform&) { a[s + "robots.txt"] = {"User-agent: *\nDisallow: /next.html\n"}; }, true,
       kTransferRobotsDisallowed, true, noMessage, true},
      {"an untrusted certificate",
       [&](Answers& a, ScriptedPlatform&) { a[s + "next.html"].failureCode = kTransferUntrustedCertificate; }, false,
       kTransferUntrustedCertificate, true, noMessage, true},
      {"no network",
       [&](Answers& a, ScriptedPlatform& p) {
         a[s + "next.html"].failureCode = kTransferNoRoute;
         p.networkState = Connectivity::kOffline;
       },
       false, kTransferNoRoute, false, kNoNetwork, false},
      {"no network, while the system says it is online",
       [&](Answers& a, ScriptedPlatform& p) {
         a[s + "next.html"].failureCode = kTransferNoResolver;
         p.networkState = Connectivity::kOnline;
       },
       false, kTransferNoResolver, true, noMessage, true},
      {"a trust file that cannot be read",
       [&](Answers& a, ScriptedPlatform&) { a[s + "next.html"].failureCode = kTransferUnreadableTrustFile; }, false,
       kTransferUnreadableTrustFile, false, kTrustFileUnreadable, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    if (c.code != 0) {
      // The code's class, as the policy reads it: a transfer's code is in the skip class, and it
      // ends the run only when it says no page can be fetched now.
      ScriptedPlatform platform;
      Answers none;
      c.fail(none, platform);
      FailurePolicy policy(platform, platform, [] {});
      EXPECT_TRUE(isSkipped(c.code));
      EXPECT_EQ(policy.endingTrouble(c.code).has_value(), !c.goesOn);
    }
    for (const CrawlLimits& limits : {CrawlLimits::oneAtATime(), CrawlLimits{}}) {
      SCOPED_TRACE(limits.transfers);
      testing::TempFolder folder;
      std::filesystem::create_directory(folder.file("downloads"));
      CrawlerSettings settings = defaultSettings(folder.file("downloads"), u"01-23-2004");
      settings.sizeFloorKb = std::u16string(1, u'0');
      if (c.todaysWeb) settings.reserved = u"kinds=today";
      writeSettings(folder.path(), settings);
      folder.write("yoyaku.txt", s + "index.html\r\n\r\n\r\n");
      Answers answers;
      answers[s + "robots.txt"] = {"", 0, 0, true, 404};
      answers[s + "index.html"] = {"<a href=\"pic.jpg\">\r\n<a href=\"next.html\">\r\n"};
      answers[s + "pic.jpg"] = {testing::mediaBody(u".jpg", 3000, 'p')};
      answers[s + "next.html"] = {"<a href=\"last.jpg\">\r\n"};
      answers[s + "last.jpg"] = {testing::mediaBody(u".jpg", 3000, 'l')};
      ScriptedPlatform platform;
      c.fail(answers, platform);
      ScriptedHttpClient http;
      http.answers = answers;
      testing::ScriptedCrawlerView view;
      Crawler crawler(folder.path(), view, platform, http, limits);
      EXPECT_EQ(crawler.run(), c.goesOn ? 0 : 1);
      if (c.message.empty()) {
        EXPECT_TRUE(platform.messages.empty());
      } else {
        ASSERT_EQ(platform.messages.size(), 1u);
        EXPECT_EQ(platform.messages[0].text, c.message);
        EXPECT_EQ(platform.messages[0].icon, MessageIcon::kError);  // the run ends on a failure
      }
      // Ended, the box shows the page it ended at, which waits for the next start.
      EXPECT_EQ(view.address, c.goesOn ? std::u16string(kQueueExhausted) : std::u16string(u"http://s.example/next.html"));
      const testing::CrawlFiles files = testing::readCrawlFiles(folder);
      EXPECT_EQ(files.store.substr(0, 1), c.nextCrawled ? "1" : "0");  // next.html's record: visited, or queued again
    }
  }
}

}  // namespace
}  // namespace harvalo
