// The life of a page in the crawl, from its record in the queue to its last effect in the files,
// and the one owner of the pages in flight.
//
// A page is a CrawlPage, and its life is told by its two parts. Ahead of its turn it is its record
// and its body, a PageBody: BodyNotAsked, BodyOnItsWay (its transfer in flight), BodyHeld (held at
// the bound of the bytes held ahead) or BodyArrived (what came, with the answer's status, type and
// failure code); PagePrefetch (page_prefetch.h) asks for every body and is its one receiver. From
// its turn on it has a PageTurn as well: its number, the address chosen, its text for the page
// file, and its effects in the order decided. Each move is made by one part of the crawl, and the
// stage names below are read off those two parts (CrawlPage::stage), never kept beside them:
//
//   kQueued            no turn, BodyNotAsked: its record waits in the queue (the plan, crawl_effects.h)
//      │  PagePrefetch asks for its body before its turn, while there is room
//   kFetchedAhead      no turn, BodyOnItsWay or BodyHeld
//      │  its transfer ends
//   kArrived           no turn, BodyArrived: its body in memory, waiting for its turn
//      │  the crawl loop (crawler.h): its turn comes (CrawlPages::beginTurn), its take is decided
//   kInHand            a turn not yet decided: the page the crawl works on now, its body taken from
//                      ahead (waited for while still on its way) or asked for now; its page file
//                      decided, its links extracted and routed
//      │  the crawl loop, once routing has decided its links (PageTurn::decided)
//   kDecided           every effect decided, in the turn, in order: its take, its page file, its
//                      downloads and page links in link order; they wait for the files
//      │  CrawlEffects (crawl_effects.h) applies them in that order, popping each:
//   kWritten           its take and its page file have reached the files
//   kDownloadsFinished each download it routed has its file, or was given up
//   kInserted          each page link it routed is in the store: no effect left, and the owner
//                      lets it go
//
// A page need not pass through every stage: one not fetched ahead goes from kQueued to kInHand,
// one still on its way at its turn from kFetchedAhead (the crawl then waits for it before any
// other request); one held at the bound whose transfer failed goes back to kQueued and is fetched
// at its turn; one whose last effect is a download goes from kWritten to kInserted. A page given
// up (a rollback, the stop) is let go at any stage, its transfer ended; one given up at its turn
// whose body had come whole and was not yet worked on loses its turn and goes back to wait for its
// record's next turn (which takes it only for the address it was asked for).
//
// The one promise. Effects reach the files in the order of the pages' turns, and each page's in
// the order it decided them: the order of a crawl of one transfer at a time. So with several
// transfers in flight the store, the page file, the downloads, the reservations and the counts
// shown are exactly those of one transfer at a time, and a failure that ends the run ends it at
// the same point. Deciding only queues effects in the pages; only CrawlEffects applies them, at
// the points the crawl loop names.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "crawl_ids.h"
#include "link_routing.h"
#include "url_store.h"

namespace harvalo {

class TransferScheduler;
struct Download;

enum class PageStage {
  kQueued,
  kFetchedAhead,
  kArrived,
  kInHand,
  kDecided,
  kWritten,
  kDownloadsFinished,
  kInserted,
};

// A page's body, whoever asked for it, in one of four states:
//
//   BodyNotAsked ──ask──▶ BodyOnItsWay ──hold──▶ BodyHeld
//        ▲                  │     ▲                 │
//        │                  │     └─────letGo───────┘
//        │                  ▼
//        └──(failed once held)── its transfer ends ──▶ BodyArrived
//
// What has come while it is on its way or held is the transfer's (BodyInFlight), moved whole from
// one state to the next.
struct BodyNotAsked {
  std::string again;  // a page held once whose transfer failed: asked again at its turn, for this address
};
struct BodyInFlight {
  std::string asked;    // the address asked of the server (cp932)
  RequestId request;    // its transfer
  std::string bytes;    // what has come of the body, cut at the page limit
  size_t reserved = 0;  // the length its server announced, counted as held until it is taken

  // A piece of the body: what fits the page limit `maxBytes` is kept; false once the body has
  // reached it (the transfer ends there, the page cut).
  bool takePiece(std::string_view piece, size_t maxBytes) {
    bytes.append(piece.data(), std::min(piece.size(), maxBytes - bytes.size()));
    return bytes.size() < maxBytes;
  }
};
struct BodyOnItsWay {
  BodyInFlight transfer;
  bool everHeld = false;  // a failure after a hold may be the hold's doing: it is fetched at its turn
};
// Held at the bound of the bytes held ahead (page_prefetch.h): its transfer reads nothing more until
// it is let go.
struct BodyHeld {
  BodyInFlight transfer;
};
struct BodyArrived {
  std::string asked;        // the address asked of the server (cp932)
  std::string bytes;        // what came, cut at the page limit; taken when the page is worked on
  long status = 0;          // of the server's answer; 0 when none came
  int failureCode = 0;      // of its transfer, 0 when the body came whole
  std::string contentType;  // of the server's answer (today's web reads a page's charset there)
  size_t reserved = 0;      // the length its server announced, counted as held until it is taken
};
using PageBody = std::variant<BodyNotAsked, BodyOnItsWay, BodyHeld, BodyArrived>;

// What the page decided, to reach the files at its turn among the effects.
struct TakeRecord {
  RecordNumber record;      // none: an address from the box, taken from no record
  std::u16string address;   // what the take is to give
};
struct WritePage {};        // the page file: the page's text
struct FinishDownload {
  std::shared_ptr<Download> download;
};
struct InsertLink {
  std::u16string link;
  RecordNumber plannedRecord;  // the record it appends as decided, none for none
  UrlStore::Place place;       // the store's look when it was planned, taken again while it holds
};
// The run ends at the page's turn for a failure that is not the page's own (no page can be fetched
// now): the page waits for the next start, and the user is told `message`.
struct EndTheRun {
  std::u16string message;
};
struct PageEffect {
  using What = std::variant<TakeRecord, WritePage, FinishDownload, InsertLink, EndTheRun>;
  std::u16string box;  // the address box when it was decided: what it shows at its turn
  What what;
};

// What a page is and does at its turn, from the turn to its last effect.
struct PageTurn {
  PageNumber number;
  std::u16string address;   // as chosen at its turn
  bool taken = false;       // its take has reached the files
  char markBeforeTake = 0;  // then, its record's mark before the take marked it visited
  RecentMediaLinks mediaAtItsTurn;  // what going back to its turn restores
  std::shared_ptr<const std::string> text;  // its body as the page file is to hold it
  std::string textType;     // the Content-Type it came with
  bool writeWaits = false;  // its page file is decided and not yet written
  std::deque<PageEffect> effects;  // decided and not yet applied, in order
  bool decided = false;     // routing has decided its links: no more effects come

  // The bytes of its text held while its page file waits.
  size_t textHeld() const { return writeWaits && text ? text->size() : 0; }
};

// A page: ahead of its turn, its record and its body; from its turn on, its turn too.
struct CrawlPage {
  RecordNumber record;      // its record of the queue; none for an address from the box
  PageBody body;
  std::optional<PageTurn> turn;

  // Its transfer, while its body is on its way or held; else null.
  BodyInFlight* inFlight();
  const BodyInFlight* inFlight() const;
  // The address its body was asked for, while on its way, held or arrived; else null.
  const std::string* asked() const;
  // The bytes that have come of its body, on its way or arrived.
  size_t bytesCome() const;
  // The bytes of it held in memory: what has come of its body (or the length announced), and its
  // text while the page file waits.
  size_t bytesHeld() const;
  // Its stage, as its body, its turn and what of its effects is left say it.
  PageStage stage() const;
};

// The pages in flight, and only here: those fetched ahead by their record, and those whose turn
// has come, from the oldest whose effects still wait to the page in hand. The page file's text as
// the effects leave it is kept here too.
class CrawlPages {
 public:
  explicit CrawlPages(TransferScheduler& transfers) : transfers_(transfers) {}

  using Ahead = std::map<RecordNumber, std::shared_ptr<CrawlPage>>;
  // Ahead of their turns, by record (PagePrefetch keeps them).
  Ahead& ahead() { return ahead_; }
  const Ahead& ahead() const { return ahead_; }

  // The next page's turn: the page fetched ahead for `record` when there is one (its body kept),
  // else a new one; numbered after the last, with the media links routed so far.
  CrawlPage& beginTurn(RecordNumber record, const std::u16string& address, const RecentMediaLinks& media);
  // The page whose turn it is (the last begun), or null before the first and after a rollback.
  std::shared_ptr<CrawlPage> inHand() const;
  PageNumber lastNumber() const { return lastNumber_; }
  // The address of the last page begun, given up or not.
  const std::u16string& lastAddress() const { return lastAddress_; }
  // The pages at their turns, oldest first.
  std::deque<std::shared_ptr<CrawlPage>>& turns() { return turns_; }
  const std::deque<std::shared_ptr<CrawlPage>>& turns() const { return turns_; }
  // The pages at their turns from `first` on are given up (their transfers ended); one whose body
  // came ahead goes back to wait for its record's next turn. The page in hand is then none.
  void giveUpFrom(PageNumber first);
  // Lets go of the pages at their turns whose effects have all reached the files, but the page in
  // hand.
  void letGoOfTheApplied();
  // The bytes of the bodies held at the pages' turns (those ahead are PagePrefetch's).
  size_t bytesHeldAtTurns() const;

  // What the page file holds once the effects decided have reached it; null when only the file
  // knows (its write failed, or it was never written in this run). With it, the Content-Type of
  // the page it holds.
  std::shared_ptr<const std::string> pageFile;
  std::string pageFileType;

  // Every page given up, every transfer ended (the files are closing).
  void clear();

 private:
  // Ends a page's transfer, if one is in flight.
  void endTransfer(CrawlPage& page);

  TransferScheduler& transfers_;
  Ahead ahead_;
  std::deque<std::shared_ptr<CrawlPage>> turns_;
  bool inHand_ = false;  // the last of turns_ is the page in hand
  PageNumber lastNumber_;
  std::u16string lastAddress_;
};

}  // namespace harvalo
