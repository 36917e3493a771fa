// The effects of the crawl's decisions, on a real store in a temporary folder with the scripted
// window, platform and HTTP: the plan (the store as it will be), a record that cannot be read from
// it, deciding that only queues, applying in order, and the Replans with their rollback.
#include "crawl_effects.h"

#include <gtest/gtest.h>

#include "crawl_events.h"
#include "failure_policy.h"
#include "scripted_crawler_view.h"
#include "scripted_http_client.h"
#include "scripted_platform.h"
#include "services.h"
#include "store_fixtures.h"
#include "temp_folder.h"
#include "text.h"
#include "url_store.h"

namespace harvalo {
namespace {

using testing::StoreEntries;

class CrawlEffectsTest : public ::testing::Test {
 protected:
  CrawlEffectsTest() {
    EventPump& quiet = platform;
    for (const char* address : {"http://s.example/1.html", "http://s.example/2.html"}) {
      run.store.openStore(folder.path());
      int32_t cursor = 0;
      run.store.insertUrl(asciiText(address), cursor, quiet);
    }
    run.queueCursor = RecordNumber(1);
    view.address = u"http://";
    effects.resetPlan();
  }
  std::u16string planned(int32_t record) const {
    std::u16string address;
    return effects.plannedAddress(RecordNumber(record), address) ? address : u"(none)";
  }
  // The turn of a page begins (the media links routed so far kept for going back to it).
  void begin(const std::u16string& address, int32_t record = 0) { pages.beginTurn(RecordNumber(record), address, recent); }
  void take(int32_t record, const std::u16string& address) { effects.decide(TakeRecord{RecordNumber(record), address}); }
  void insert(const std::u16string& link) { effects.decide(InsertLink{link, RecordNumber(), {}}); }

  testing::TempFolder folder;
  CrawlRun run;
  testing::ScriptedCrawlerView view;
  ScriptedPlatform platform;
  FailurePolicy policy{platform, platform, [] {}};
  ScriptedHttpClient http;
  TransferScheduler transfers{http, {1, 1}};
  CrawlEvents events{platform, transfers};
  FileDownloads downloads{run, 1 << 20, size_t{1} << 20, transfers, events, policy, view, platform};
  RecentMediaLinks recent;
  CrawlPages pages{transfers};
  CrawlEffects effects{folder.path(), run, pages, view, policy, events, downloads, recent};
};

TEST_F(CrawlEffectsTest, ThePlanIsTheStoreAsItWillBe) {
  EXPECT_EQ(effects.plan().cursor, RecordNumber(1));
  EXPECT_EQ(effects.plan().count, RecordNumber(2));
  begin(u"http://s.example/1.html");
  insert(u"  http://s.example/3.html ");
  insert(u"http://s.example/3.html");  // the same, once
  insert(u"http://s.example/1.html");  // stored already
  EXPECT_EQ(effects.plan().count, RecordNumber(3));
  EXPECT_EQ(planned(2), u"http://s.example/2.html");
  EXPECT_EQ(planned(3), u"http://s.example/3.html");  // trimmed, as its take will give it
  EXPECT_EQ(planned(4), u"(none)");
  EXPECT_EQ(planned(0), u"(none)");
  // Deciding only queues: the store is as it was until the effects are applied.
  EXPECT_EQ(run.store.recordCount(), 2);
  EXPECT_TRUE(effects.applyAll().goesOn());
  EXPECT_EQ(run.store.recordCount(), 3);
  EXPECT_EQ(planned(3), u"http://s.example/3.html");  // now read from the store
  EXPECT_EQ(effects.pagesPending(), 0);
}

TEST_F(CrawlEffectsTest, ARecordThatCannotBeReadIsNotInThePlan) {
  begin(u"http://s.example/1.html");
  insert(u"http://s.example/3.html");
  run.store.closeStore();  // every read of the store fails now
  EXPECT_EQ(planned(1), u"(none)");
  EXPECT_EQ(planned(3), u"http://s.example/3.html");  // not yet in the store: from the plan
}

TEST_F(CrawlEffectsTest, TakesAndInsertionsThatPartFromTheDecisionsAskForAReplan) {
  // Page 1 takes record 1 as decided; page 2 decides record 2 but the store's turn is record 1
  // again (a take skipped by a failure would leave it so): page 2 is decided anew.
  begin(u"http://s.example/1.html", 1);
  take(1, u"http://s.example/1.html");
  effects.passRecord(RecordNumber(1));
  EXPECT_TRUE(effects.applyAll().goesOn());
  EXPECT_EQ(run.queueCursor, RecordNumber(2));
  EXPECT_EQ(testing::storeEntries(folder.file("keyurl.dat"))[0].first, "1");
  EXPECT_EQ(pages.turns().back()->stage(), PageStage::kInHand);  // its links are still to be decided

  begin(u"http://s.example/2.html", 2);
  take(2, u"http://s.example/2.html");
  run.queueCursor = RecordNumber(1);
  Outcome outcome = effects.applyAll();
  ASSERT_TRUE(outcome.replans());
  Replan replan = *outcome.replans();
  EXPECT_TRUE(std::holds_alternative<Replan::NewPage>(replan.resume));
  EXPECT_EQ(replan.page, PageNumber(2));
  // A take that gives another address than decided: the page is the one it gave.
  run.queueCursor = RecordNumber(2);
  effects.rollBack(replan);
  EXPECT_EQ(effects.plan().cursor, RecordNumber(2));
  begin(u"http://s.example/x.html", 2);
  take(2, u"http://s.example/x.html");
  outcome = effects.applyAll();
  ASSERT_TRUE(outcome.replans());
  const auto* taken = std::get_if<Replan::TakenPage>(&outcome.replans()->resume);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->record, RecordNumber(2));
  EXPECT_EQ(effects.lastStartedUrl(), u"http://s.example/2.html");
}

TEST_F(CrawlEffectsTest, ARollBackRestoresWhatThePageBeganWith) {
  recent.images[0] = u"http://s.example/before.jpg";
  begin(u"http://s.example/1.html");
  effects.decideWrite(std::make_shared<const std::string>("page one"));
  pages.turns().back()->turn->decided = true;
  recent.images[0] = u"http://s.example/routed.jpg";  // page 1's routing
  begin(u"http://s.example/typed.html");
  recent.images[0] = u"http://s.example/later.jpg";  // page 2's
  view.address = u"http://s.example/typed.html";
  take(0, u"http://s.example/typed.html");
  effects.decideWrite(std::make_shared<const std::string>("page two!"));
  EXPECT_EQ(effects.bodiesHeld(), 17u);
  EXPECT_EQ(effects.pagesPending(), 2);
  Replan replan{PageNumber(2), Replan::LinksFromFile{}};
  effects.rollBack(replan);
  EXPECT_EQ(std::get<Replan::LinksFromFile>(replan.resume).address, u"http://s.example/typed.html");
  EXPECT_EQ(recent.images[0], u"http://s.example/routed.jpg");  // as page 2 began
  EXPECT_EQ(effects.bodiesHeld(), 8u);
  ASSERT_TRUE(pages.pageFile);
  EXPECT_EQ(*pages.pageFile, "page one");  // the last page still to be written
  EXPECT_EQ(view.address, u"http://s.example/typed.html");  // the address typed goes back into the box
  // The stop keeps the page in hand only.
  begin(u"http://s.example/3.html");
  effects.decideWrite(std::make_shared<const std::string>("three"));
  effects.keepOnlyThePageInHand();
  EXPECT_EQ(effects.bodiesHeld(), 8u);
  EXPECT_TRUE(effects.applyAll().goesOn());
  EXPECT_EQ(folder.read("geturl.txt"), "page one\r\n");
  EXPECT_EQ(effects.bodiesHeld(), 0u);
  EXPECT_EQ(pages.turns().front()->stage(), PageStage::kInserted);  // written, nothing more to do
}

}  // namespace
}  // namespace harvalo
