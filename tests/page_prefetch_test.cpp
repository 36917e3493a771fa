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
  // Limits of the pages ahead: on their way at once, records ahead, bytes held, the page limit.
  static CrawlLimits limits(int onTheirWay, int recordsAhead, size_t aheadBytes, size_t maxPageBytes) {
    CrawlLimits l;
    l.pagesOnTheirWay = onTheirWay;
    l.recordsAhead = recordsAhead;
    l.aheadBytes = aheadBytes;
    l.maxPageBytes = maxPageBytes;
    return l;
  }
  // As the crawl's: the bytes held at the pages' turns count with those decided elsewhere.
  PagePrefetch prefetchWith(const CrawlLimits& l) {
    return PagePrefetch(transfers, pages, l, [this] { return otherBytes + pages.bytesHeldAtTurns(); });
  }

  void serve(int32_t record, size_t bytes) { http.answers[wire(record)] = {std::string(bytes, 'x')}; }
  void fill(PagePrefetch& prefetch, int32_t first, int32_t last) {
    prefetch.fill(RecordNumber(first), RecordNumber(last), [](RecordNumber record, std::u16string& a) {
      a = address(record.value());
      return true;
    });
  }
  void stepAll() {
    for (int i = 0; i < 1000 && !transfers.idle(); ++i) transfers.step(0);
  }
  const CrawlPage* ahead(int32_t record) const {
    auto found = pages.ahead().find(RecordNumber(record));
    return found == pages.ahead().end() ? nullptr : found->second.get();
  }
  bool onItsWay(int32_t record) const { return ahead(record) != nullptr && ahead(record)->inFlight() != nullptr; }

  // The turn of `record` as the crawl takes it, asking `at`: the page fetched ahead, waited for
  // while still on its way (the most bytes held ahead meanwhile to `mostHeld`); its body, or
  // nothing when it was asked for another address or given up. It then leaves, as once its effects
  // are applied.
  std::optional<std::string> takeTurn(PagePrefetch& prefetch, int32_t record, const std::string& at,
                                      size_t* mostHeld = nullptr) {
    CrawlPage& page = pages.beginTurn(RecordNumber(record), address(record), {});
    std::optional<std::string> body;
    if (page.asked() != nullptr && *page.asked() == at) {
      if (page.inFlight() != nullptr) prefetch.promote(page);
      for (int i = 0; i < 1000 && page.inFlight() != nullptr; ++i) {
        transfers.step(0);
        if (mostHeld != nullptr) *mostHeld = std::max(*mostHeld, prefetch.bytesHeld() + pages.bytesHeldAtTurns());
      }
      if (auto* arrived = std::get_if<BodyArrived>(&page.body)) body = std::move(arrived->bytes);
    }
    if (const BodyInFlight* transfer = page.inFlight()) transfers.cancel(transfer->request);
    page.body = BodyNotAsked{};
    page.turn->decided = true;
    prefetch.dropUpTo(RecordNumber(record));
    pages.letGoOfTheApplied();
    return body;
  }

  ScriptedHttpClient http;
  TransferScheduler transfers{http, {100, 100}};
  CrawlPages pages{transfers};
  size_t otherBytes = 0;
};

TEST_F(PagePrefetchTest, AtMostPagesAheadOnTheirWayFromRecordsAheadOfTheCursor) {
  // Three pages on their way at once, from five records down the queue.
  PagePrefetch prefetch = prefetchWith(limits(3, 5, 1 << 20, 1 << 20));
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
  ASSERT_NE(ahead(3), nullptr);
  EXPECT_EQ(std::get<BodyArrived>(ahead(3)->body).status, 200);
  EXPECT_EQ(ahead(3)->stage(), PageStage::kArrived);
  std::optional<std::string> page = takeTurn(prefetch, 3, wire(3));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->size(), 100u);
  EXPECT_EQ(prefetch.pagesHeld(), 3u);  // records 2 and 3 passed
  EXPECT_EQ(prefetch.bytesHeld(), 300u);
  EXPECT_FALSE(takeTurn(prefetch, 4, "http://other.example/"));  // another address: not this page
  EXPECT_EQ(prefetch.pagesHeld(), 2u);
  fill(prefetch, 7, 7);  // not past the last record
  EXPECT_EQ(http.requests.back(), wire(7));
  prefetch.dropUpTo(RecordNumber(7));
  // No record from the cursor: nothing asked for. A record that cannot be read stops the filling.
  fill(prefetch, 0, 9);
  EXPECT_EQ(http.requests.back(), wire(7));
  prefetch.fill(RecordNumber(8), RecordNumber(9), [](RecordNumber record, std::u16string& a) {
    a = address(record.value());
    return record < RecordNumber(9);
  });
  EXPECT_EQ(http.requests.back(), wire(8));
  EXPECT_EQ(http.requests.size(), 7u);
}

TEST_F(PagePrefetchTest, APageAtTheBoundWaitsWithItsBytesAndIsNeverFetchedTwice) {
  // 1000 bytes held at most, 300 of them decided elsewhere: pages of 400 bytes, in pieces of 100,
  // with no length announced. Pages stop at the bound, holding what came, and read on in queue
  // order as the crawl takes pages; each is asked for once.
  http.pieceSize = 100;
  otherBytes = 300;
  PagePrefetch prefetch = prefetchWith(limits(8, 64, 1000, 1 << 20));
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
  for (int32_t r = 1; r <= 8; ++r) EXPECT_EQ(takeTurn(prefetch, r, wire(r), &mostInTurn).value_or("").size(), 400u) << r;
  EXPECT_EQ(http.requests.size(), 8u);  // no page twice
  // Besides, the page whose turn it is reads on past the bound (one at a time holds it too).
  EXPECT_LE(mostInTurn + otherBytes, 1000u + 8 * 100 + 400);
}

TEST_F(PagePrefetchTest, APageWhoseAnnouncedLengthDoesNotFitWaitsAfterItsFirstPiece) {
  // Room for 700 bytes: the first page of 400 reads on, the next ones stop at their first piece
  // (their 400 would pass the bound) until the pages before them are taken.
  http.pieceSize = 100;
  otherBytes = 300;
  PagePrefetch prefetch = prefetchWith(limits(8, 64, 1000, 1 << 20));
  for (int32_t r = 1; r <= 4; ++r) serve(r, 400);
  fill(prefetch, 1, 4);
  size_t mostHeld = 0;
  for (int i = 0; i < 50; ++i) {
    transfers.step(0);
    mostHeld = std::max(mostHeld, prefetch.bytesHeld());
  }
  EXPECT_FALSE(onItsWay(1));
  for (int32_t r = 2; r <= 4; ++r) EXPECT_TRUE(onItsWay(r)) << r;
  EXPECT_EQ(prefetch.bytesHeld(), 400u + 3 * 100);
  for (int32_t r = 1; r <= 4; ++r) EXPECT_EQ(takeTurn(prefetch, r, wire(r), &mostHeld).value_or("").size(), 400u) << r;
  EXPECT_EQ(http.requests.size(), 4u);
  EXPECT_LE(mostHeld + otherBytes, 1000u + 3 * 100 + 400);
}

TEST_F(PagePrefetchTest, APageThatFailsOnceHeldIsFetchedAtItsTurn) {
  // Page 2 waits after its first piece; let go, its transfer fails (as when its server tired of
  // waiting): what came is not taken for the page, which is fetched again at its turn.
  http.pieceSize = 100;
  otherBytes = 300;
  PagePrefetch prefetch = prefetchWith(limits(8, 64, 1000, 1 << 20));
  serve(1, 400);
  serve(2, 400);
  http.answers[wire(2)].failureCode = kTransferFailure;
  fill(prefetch, 1, 2);
  for (int i = 0; i < 20; ++i) transfers.step(0);
  EXPECT_TRUE(onItsWay(2));
  ASSERT_TRUE(takeTurn(prefetch, 1, wire(1)));
  for (int i = 0; i < 20; ++i) transfers.step(0);
  EXPECT_FALSE(onItsWay(2));
  ASSERT_NE(ahead(2), nullptr);
  EXPECT_TRUE(std::holds_alternative<BodyNotAsked>(ahead(2)->body));  // what came is not the page
  EXPECT_EQ(ahead(2)->stage(), PageStage::kQueued);
  EXPECT_FALSE(takeTurn(prefetch, 2, wire(2)));
}

TEST_F(PagePrefetchTest, APageIsCutAtThePageLimitAndGivenUpWhenPassed) {
  PagePrefetch prefetch = prefetchWith(limits(8, 64, 1 << 20, 250));
  serve(1, 1000);
  serve(2, 1000);
  fill(prefetch, 1, 2);
  stepAll();
  std::optional<std::string> page = takeTurn(prefetch, 1, wire(1));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->size(), 250u);
  // Passed while on its way: cancelled, and nothing of it is held.
  http.answers[wire(3)] = {"late", 0, 50};
  fill(prefetch, 3, 3);
  EXPECT_TRUE(onItsWay(3));
  prefetch.dropUpTo(RecordNumber(3));
  EXPECT_EQ(prefetch.pagesHeld(), 0u);
  EXPECT_EQ(prefetch.bytesHeld(), 0u);
  EXPECT_EQ(http.inFlight(), 0u);
}

}  // namespace
}  // namespace harvalo
