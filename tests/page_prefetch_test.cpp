// Pages fetched ahead on the scripted HTTP client: at most `pagesOnTheirWay` on their way from at
// most `recordsAhead` records down the queue, no page asked for once the bytes held (with the
// bodies decided elsewhere) reach the bound, a page held at the bound with its bytes (or at its
// first piece when its announced length does not fit) and never fetched twice, a page kept for its
// address only, and what is given up for the records the crawl has passed.
#include "page_prefetch.h"

#include <gtest/gtest.h>

#include "failure.h"
#include "scripted_http_client.h"
#include "text.h"

namespace harvalo {
namespace {

class PagePrefetchTest : public ::testing::Test {
 protected:
  static std::string wire(int32_t record) { return "http://s.example/p" + std::to_string(record) + ".html"; }
  static std::u16string address(int32_t record) { return asciiText(wire(record)); }

  void serve(int32_t record, size_t bytes) { http.answers[wire(record)] = {std::string(bytes, 'x')}; }
  void fill(PagePrefetch& prefetch, int32_t first, int32_t last) {
    prefetch.fill(first, last, [](int32_t record, std::u16string& a) {
      a = address(record);
      return true;
    });
  }
  void stepAll() {
    for (int i = 0; i < 1000 && !transfers.idle(); ++i) transfers.step(0);
  }

  ScriptedHttpClient http;
  TransferScheduler transfers{http, {100, 100}};
  size_t otherBytes = 0;
};

TEST_F(PagePrefetchTest, AtMostPagesAheadOnTheirWayFromRecordsAheadOfTheCursor) {
  // Three pages on their way at once, from five records down the queue.
  PagePrefetch prefetch(transfers, {3, 5, 1 << 20, 1 << 20}, [this] { return otherBytes; });
  for (int32_t r = 1; r <= 9; ++r) serve(r, 100);
  fill(prefetch, 2, 9);
  EXPECT_EQ(http.requests, (std::vector<std::string>{wire(2), wire(3), wire(4)}));
  fill(prefetch, 2, 9);  // asked for once; no fourth while three are on their way
  EXPECT_EQ(http.requests.size(), 3u);
  stepAll();
  // Arrived, they leave their places to the next records, up to the fifth from the cursor.
  fill(prefetch, 2, 9);
  EXPECT_EQ(http.requests, (std::vector<std::string>{wire(2), wire(3), wire(4), wire(5), wire(6)}));
  stepAll();
  EXPECT_EQ(prefetch.bytesHeld(), 500u);
  EXPECT_FALSE(prefetch.take(3, "http://other.example/"));  // another address: not this page
  std::optional<PagePrefetch::Arrived> page = prefetch.take(3, wire(3));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->body.size(), 100u);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(prefetch.bytesHeld(), 400u);
  prefetch.dropUpTo(3);
  EXPECT_EQ(prefetch.pagesHeld(), 3u);
  EXPECT_EQ(prefetch.bytesHeld(), 300u);
  fill(prefetch, 7, 7);  // not past the last record
  EXPECT_EQ(http.requests.back(), wire(7));
  // No record from the cursor: nothing asked for. A record that cannot be read stops the filling.
  fill(prefetch, 0, 9);
  EXPECT_EQ(http.requests.back(), wire(7));
  prefetch.fill(8, 9, [](int32_t record, std::u16string& a) {
    a = address(record);
    return record < 9;
  });
  EXPECT_EQ(http.requests.back(), wire(8));
  EXPECT_EQ(http.requests.size(), 7u);
}

// Takes the pages of records 1 to `last` as the crawl does at their turns: one still on its way is
// waited for (promoted); each must arrive whole. The most bytes held at a step go to `mostHeld`.
void takeInTurn(PagePrefetch& prefetch, TransferScheduler& transfers, int32_t last, size_t bytes, size_t& mostHeld) {
  for (int32_t r = 1; r <= last; ++r) {
    if (prefetch.onItsWay(r)) prefetch.promote(r);
    for (int i = 0; i < 1000 && prefetch.onItsWay(r); ++i) {
      transfers.step(0);
      mostHeld = std::max(mostHeld, prefetch.bytesHeld());
    }
    std::optional<PagePrefetch::Arrived> page = prefetch.take(r, "http://s.example/p" + std::to_string(r) + ".html");
    ASSERT_TRUE(page) << r;
    EXPECT_EQ(page->body.size(), bytes) << r;
    prefetch.dropUpTo(r);
  }
}

TEST_F(PagePrefetchTest, APageAtTheBoundWaitsWithItsBytesAndIsNeverFetchedTwice) {
  // 1000 bytes held at most, 300 of them decided elsewhere: pages of 400 bytes, in pieces of 100,
  // with no length announced. Pages stop at the bound, holding what came, and read on in queue
  // order as the crawl takes pages; each is asked for once.
  http.pieceSize = 100;
  otherBytes = 300;
  PagePrefetch prefetch(transfers, {8, 64, 1000, 1 << 20}, [this] { return otherBytes; });
  for (int32_t r = 1; r <= 8; ++r) {
    serve(r, 400);
    http.answers[wire(r)].announcesLength = false;
  }
  fill(prefetch, 1, 8);
  EXPECT_EQ(http.requests.size(), 8u);  // nothing held yet
  size_t mostHeld = 0;
  for (int i = 0; i < 50; ++i) {
    transfers.step(0);
    mostHeld = std::max(mostHeld, prefetch.bytesHeld());
  }
  // At most one piece past the bound for each page that reached it.
  EXPECT_LE(mostHeld + otherBytes, 1000u + 8 * 100);
  EXPECT_GE(prefetch.bytesHeld() + otherBytes, 1000u);  // held at the bound, not dropped
  EXPECT_FALSE(transfers.idle());
  // At the bound nothing more is asked for.
  for (int32_t r = 9; r <= 12; ++r) serve(r, 10);
  fill(prefetch, 9, 12);
  EXPECT_EQ(http.requests.size(), 8u);
  size_t mostInTurn = 0;
  takeInTurn(prefetch, transfers, 8, 400, mostInTurn);
  EXPECT_EQ(http.requests.size(), 8u);  // no page twice
  // Besides, the page whose turn it is reads on past the bound (one at a time holds it too).
  EXPECT_LE(mostInTurn + otherBytes, 1000u + 8 * 100 + 400);
}

TEST_F(PagePrefetchTest, APageWhoseAnnouncedLengthDoesNotFitWaitsAfterItsFirstPiece) {
  // Room for 700 bytes: the first page of 400 reads on, the next ones stop at their first piece
  // (their 400 would pass the bound) until the pages before them are taken.
  http.pieceSize = 100;
  otherBytes = 300;
  PagePrefetch prefetch(transfers, {8, 64, 1000, 1 << 20}, [this] { return otherBytes; });
  for (int32_t r = 1; r <= 4; ++r) serve(r, 400);
  fill(prefetch, 1, 4);
  size_t mostHeld = 0;
  for (int i = 0; i < 50; ++i) {
    transfers.step(0);
    mostHeld = std::max(mostHeld, prefetch.bytesHeld());
  }
  EXPECT_FALSE(prefetch.onItsWay(1));
  for (int32_t r = 2; r <= 4; ++r) EXPECT_TRUE(prefetch.onItsWay(r)) << r;
  EXPECT_EQ(prefetch.bytesHeld(), 400u + 3 * 100);
  takeInTurn(prefetch, transfers, 4, 400, mostHeld);
  EXPECT_EQ(http.requests.size(), 4u);
  EXPECT_LE(mostHeld + otherBytes, 1000u + 3 * 100 + 400);
}

TEST_F(PagePrefetchTest, APageThatFailsOnceHeldIsFetchedAtItsTurn) {
  // Page 2 waits after its first piece; let go, its transfer fails (as when its server tired of
  // waiting): what came is not taken for the page, which is fetched again at its turn.
  http.pieceSize = 100;
  otherBytes = 300;
  PagePrefetch prefetch(transfers, {8, 64, 1000, 1 << 20}, [this] { return otherBytes; });
  serve(1, 400);
  serve(2, 400);
  http.answers[wire(2)].failureCode = kTransferFailure;
  fill(prefetch, 1, 2);
  for (int i = 0; i < 20; ++i) transfers.step(0);
  EXPECT_TRUE(prefetch.onItsWay(2));
  ASSERT_TRUE(prefetch.take(1, wire(1)));
  prefetch.dropUpTo(1);
  for (int i = 0; i < 20; ++i) transfers.step(0);
  EXPECT_FALSE(prefetch.onItsWay(2));
  EXPECT_FALSE(prefetch.holds(2, wire(2)));
  EXPECT_FALSE(prefetch.take(2, wire(2)));
}

TEST_F(PagePrefetchTest, APageIsCutAtThePageLimitAndGivenUpWhenPassed) {
  PagePrefetch prefetch(transfers, {8, 64, 1 << 20, 250}, [this] { return otherBytes; });
  serve(1, 1000);
  serve(2, 1000);
  fill(prefetch, 1, 2);
  stepAll();
  std::optional<PagePrefetch::Arrived> page = prefetch.take(1, wire(1));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->body.size(), 250u);
  // Passed while on its way: cancelled, and nothing of it is held.
  http.answers[wire(3)] = {"late", 0, 50};
  fill(prefetch, 3, 3);
  EXPECT_TRUE(prefetch.onItsWay(3));
  prefetch.dropUpTo(3);
  EXPECT_EQ(prefetch.pagesHeld(), 0u);
  EXPECT_EQ(prefetch.bytesHeld(), 0u);
  EXPECT_EQ(http.inFlight(), 0u);
}

}  // namespace
}  // namespace harvalo
