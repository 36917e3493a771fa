// The file downloader: each video or image link saved into the download folder under its
// generated name, deleted again below the size floor, and counted in the window. A download starts
// as routing asks for it, several in flight at once; its body is written to a part file of its own
// in the download folder as it arrives, and it takes its name only when the transfer is complete
// and its turn has come, in routing order (crawl_effects.h), so a failed transfer leaves nothing
// behind, a large video never has to fit in memory, and every file is what a crawl of one transfer
// at a time leaves.
//
// What is kept: an answer whose status (after redirects) is outside 200-299 is an error page, not
// the file, and is given up like a failed transfer; so is, with today's kinds chosen, a body that
// does not start as a file of its kind (media_kinds.h). A body below the size floor is not kept. A
// download never replaces a file: a taken name gives a numbered one, and a file that already
// holds the same bytes is the download itself (download_place.h). With today's kinds chosen, a
// body kept once in the run (the same length and SHA-256) is not kept again.
//
// Each download is owned by the downloads in flight and by its turn among the effects; the
// transfer's callbacks hold it only weakly, so a callback that comes after it was given up finds
// nothing. Closing the files cancels the transfers first.
#pragma once

#include <cstdint>
#include <exception>
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "crawl_outcome.h"
#include "crawl_run.h"
#include "failure.h"
#include "file.h"
#include "failure_policy.h"
#include "http_client.h"
#include "link_routing.h"
#include "sha256.h"
#include "stream_fetch.h"
#include "transfer_scheduler.h"

namespace harvalo {

class CrawlEvents;
class CrawlerView;
class FailurePolicy;
class Platform;

// Why a download whose bytes came is not kept; decided as they come, met at the download's turn.
enum class Refusal {
  kNone,
  kTooLarge,      // longer than a download may be
  kErrorAnswer,   // the answer's status is outside 200-299: an error page, not the file
  kNotItsKind,    // today's kinds: the body does not start as a file of its kind
};

// What went wrong with a download, as a value from where it is met to its turn: its transfer's
// failure (a code of the transfer library's, or a refusal of what came), a failure of its file
// (the download folder named where the user can mend it), or one of neither kind (no memory).
struct TransferFailed {
  int code = 0;
  std::string what;
};
using DownloadTrouble = std::variant<std::monostate, TransferFailed, Failure, std::exception_ptr>;

struct Download {
  std::u16string link;
  std::string address;       // as asked of the server
  std::string page;          // the address the page that linked it was asked for
  std::u16string today;      // the date as routing asked for it, for the name
  std::u16string_view suffix;  // of its kind (kMediaSuffixes); empty for none
  // Today's kinds: the encoding its query was written in (its name is read back in it), and for a
  // file whose address names no kind, the kind of its place: its first bytes name its kind and
  // suffix, and its Content-Type must be an image's, a video's or application/octet-stream.
  TextEncoding queryEncoding = TextEncoding::kUtf8;
  std::optional<MediaKind> byContent;
  // Today's web: a streamed video's playlist, fetched as one file (stream_fetch.h); its suffix
  // (".ts", ".mp4") told by the first bytes of its segments. Its fetch while on its way.
  bool stream = false;
  std::shared_ptr<StreamFetch> streamFetch;
  std::string partialPath;   // empty until the first bytes arrive
  File partial;
  int64_t received = 0;
  std::string head;          // today's kinds: the body's first kMediaHeadBytes bytes
  std::optional<Sha256> digest;  // today's kinds: of the body so far
  Refusal refusal = Refusal::kNone;
  DownloadTrouble trouble;      // of its part file, met at the download's turn
  // Where its transfer stands; changed only in FileDownloads::moveOn.
  enum class Progress {
    kOnItsWay,        // asked for: in flight, or waiting for a place
    kWaitedFor,       // on its way, and its turn has begun: the crawl waits for it
    kAskedAtItsTurn,  // to be asked for alone when its turn comes (the folder ran out of room)
    kArrived,         // its transfer has ended: what came waits for its turn
  };
  Progress progress = Progress::kOnItsWay;
  int64_t waitedForSinceMs = 0;  // when the crawl began to wait for it at its turn, on the platform's clock
  TransferScheduler::Request request;
  HttpResult result;
};

class FileDownloads {
 public:
  // A download the crawl has waited for this long at its turn shows how it comes: on the desktop's
  // taskbar or launcher (services.h, TaskProgress) and in the address box's tip.
  static constexpr int64_t kProgressShownAfterMs = 2000;

  // `heldAhead`: the most bytes of a stream's segments that come before their turn and wait in
  // memory before no more are asked for.
  FileDownloads(CrawlRun& run, int64_t maxBytes, size_t heldAhead, TransferScheduler& transfers, CrawlEvents& events,
                FailurePolicy& policy, CrawlerView& view, Platform& platform)
      : run_(run), maxBytes_(maxBytes), heldAhead_(heldAhead), transfers_(transfers), events_(events), policy_(policy),
        view_(view), platform_(platform) {}

  // The file a download is written to as it arrives, in the download folder, until it is complete:
  // ".harvalo-download.part" (n = 0), or ".harvalo-download-N.part". A run names its part files
  // with numbers it has not used yet, from 0 on, passing over any name that is taken.
  static std::string partialDownloadName(int64_t n);
  static bool isPartialDownloadName(const std::string& name);

  // What start-up finds of the download folder.
  enum class Folder { kReady, kNotNamedInFull, kMissing, kNotWritable, kNoRoom };
  // Files are saved only into a folder named in full that exists and takes a new file (a small one
  // is written and removed again to see). Left-over part files are removed on the way.
  Folder prepareFolder();
  // What the user is told when the folder cannot be used at start-up: the run ends before a
  // record is taken.
  static std::u16string refusal(Folder state, const std::u16string& folder);

  // Until allowed, no download starts.
  void allow() { setMode(Mode::kTogether); }

  // Starts the download of a file linked from the page asked for at `page`; nothing when it is not
  // downloaded (downloads not allowed, or a link without a host part, a path part or a name:
  // abandoned like a failed transfer).
  std::shared_ptr<Download> start(const MediaDownload& file, const std::string& page);
  // At the download's turn: Wait while its transfer is on its way (called again after the wait;
  // once it has run kProgressShownAfterMs, its progress shows until it arrives),
  // then names it, measures it against the size floor, counts and shows it: GoOn. A failure of its
  // part file or its transfer is met here. A failure of the file alone (its transfer, a name the
  // file system refuses, a file too large for it) gives it up: GoOn. A failure of the download
  // folder itself (out of room, or no longer taking a small new file: gone, not a folder, not
  // writable) or one that says no file can be fetched now (no network) gives EndsHere: the run
  // ends with its page queued again. Any other failure ends the run as the policy says: End.
  Outcome finish(const std::shared_ptr<Download>& download);
  // The download's turn may be taken now: its transfer has ended, or its turn has begun, or it is
  // to be fetched alone at its turn.
  // A download that is to be fetched alone at its turn is due once it comes to the front.
  static bool isDue(const Download& download) {
    return download.progress != Download::Progress::kOnItsWay;
  }
  // Gives a download up: its transfer ends, its part file goes.
  void abandon(const std::shared_ptr<Download>& download);
  // Every download given up (the transfers have been cancelled, or the process ends).
  void abandonAll();
  // Another write of the crawl found the disk full while several downloads were in flight: their
  // part files may hold the room it needed. Every download not yet named gives its bytes back and
  // is fetched again at its turn (as when a part file finds the disk full); true when any held a
  // part file, so that the write is worth trying again.
  bool giveBackRoom();

 private:
  // Asks for the download's transfer, its body going to its part file.
  void begin(const std::shared_ptr<Download>& download);
  // The one place a download's progress changes.
  static void moveOn(Download& download, Download::Progress progress) { download.progress = progress; }
  // The crawl waits for the download at its turn: its progress shown once it has run long enough.
  Outcome waitFor(const Download& download);
  // Shows how the download comes, where the shown percent (or, with no length announced, the MB)
  // has changed; hideProgress takes it away again.
  void showProgress(const Download& download);
  void hideProgress();
  // Takes a piece of the body that arrives; false when the download is refused from here on (its
  // refusal says why).
  bool takeBody(Download& download, std::string_view piece);
  // The user knows the download folder, not its part files: a failure they can mend (a full disk,
  // a permission) names the folder.
  Failure namingTheFolder(const Failure& failure) const;
  // Runs a step on the download's files (the file functions report by throwing): what it met, as a
  // value, the folder named.
  template <typename Operation>
  DownloadTrouble onItsFiles(Operation&& operation) const {
    try {
      operation();
      return {};
    } catch (const Failure& failure) {
      return namingTheFolder(failure);
    } catch (const std::exception&) {
      return std::current_exception();
    }
  }
  // At the download's turn: what its transfer or its part file met, or its refusal; nothing when
  // its bytes are whole and what it says it is.
  DownloadTrouble whatFailed(Download& download) const;
  // A file whose address names no kind: its kind told by its first bytes, when they name one the
  // media option keeps (its suffix set); false otherwise. A stream's by its segments' first bytes.
  bool tellKind(Download& download) const;
  // Today's kinds, once its first kMediaHeadBytes have come: whether they are of its kind (a file
  // named by them, or a stream, takes its suffix from them).
  bool headIsOfItsKind(Download& download) const;
  // Stops the transfers of a download, its stream's all.
  void cancelTransfers(Download& download);
  // The name it is kept under.
  std::optional<std::u16string> nameOf(const Download& download) const;
  // At the download's turn, once the body is whole and checked: keeps it (a new file, marked with
  // its origin, or the file that holds its bytes already, untouched) or lets it go (below the size
  // floor, or a body kept before); what naming it met.
  DownloadTrouble keep(Download& download, const std::u16string& name);
  // What a download's trouble at its turn comes to (see finish).
  Outcome settle(const DownloadTrouble& trouble);
  Outcome settleFileFailure(const Failure& failure);
  // Whether the folder takes a small new file now: what it met when it does not.
  std::optional<Failure> probeFolder();
  // The download folder ran out of room while several downloads were in flight: every download not
  // yet named gives its bytes back and is fetched again at its turn, alone, and so is every later
  // one; what a crawl of one transfer at a time keeps is kept, and it ends at the same download.
  void fetchAtTheirTurns();
  void openPartial(Download& download);
  void discardPartial(Download& download);

  CrawlRun& run_;
  int64_t maxBytes_;
  size_t heldAhead_;
  TransferScheduler& transfers_;
  CrawlEvents& events_;
  FailurePolicy& policy_;
  CrawlerView& view_;
  Platform& platform_;
  // Removes the part files a killed run left in the download folder.
  void removeLeftOverParts();

  // How the downloads are fetched; it only moves down this list, in setMode.
  enum class Mode {
    kNotAllowed,    // none starts (before start-up has found the folder ready)
    kTogether,      // each as routing asks for it, several in flight
    kOutOfRoom,     // a part file found no room with several in flight: at the next download's turn
                    // every one not yet named gives its bytes back
    kAtTheirTurns,  // each fetched alone at its turn, as one transfer at a time fetches them
  };
  void setMode(Mode mode) {
    if (mode > mode_) mode_ = mode;
  }
  Mode mode_ = Mode::kNotAllowed;
  std::u16string namedFolder_;  // as the settings name it; the run's ends in a separator
  int64_t nextPartial_ = 0;     // the number of the next part file's name
  std::set<std::shared_ptr<Download>> inFlight_;  // with a part file, removed when files close
  std::set<std::pair<int64_t, Sha256::Digest>> keptBodies_;  // today's kinds: kept in this run
  // What the window shows of the download the crawl waits for: its percent (-1: no length was
  // announced) and its MB; none while nothing is shown.
  struct ShownProgress {
    int64_t percent;
    int64_t megabytes;
  };
  std::optional<ShownProgress> shown_;
};

}  // namespace harvalo
