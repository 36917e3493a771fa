// The file downloader (see file_download.h).
#include "file_download.h"

#include <optional>

#include "cp932.h"
#include "crawl_events.h"
#include "crawler_texts.h"
#include "crawler_view.h"
#include "download_name.h"
#include "download_place.h"
#include "failure_report.h"
#include "failure.h"
#include "failure_policy.h"
#include "media_kinds.h"
#include "services.h"
#include "text.h"
#include "web_address.h"

namespace harvalo {

namespace {
constexpr const char* kPartialPrefix = ".harvalo-download";
constexpr const char* kPartialSuffix = ".part";
constexpr int kPartialNames = 100;  // taken names passed over before a download gives up
}  // namespace

std::string FileDownloads::partialDownloadName(int64_t n) {
  return std::string(kPartialPrefix) + (n == 0 ? "" : "-" + std::to_string(n)) + kPartialSuffix;
}

bool FileDownloads::isPartialDownloadName(const std::string& name) {
  const std::string prefix = kPartialPrefix, suffix = kPartialSuffix;
  if (name.size() < prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (middle.empty()) return true;
  return middle.size() >= 2 && middle[0] == '-' && middle.find_first_not_of("0123456789", 1) == std::string::npos;
}

void FileDownloads::removeLeftOverParts() {
  // A download that a killed run left unfinished is not a file the user keeps. Tidying up is no
  // reason to end a run: a part that cannot be removed stays, and downloads take other names.
  const std::string folder = toUtf8(run_.downloadFolder);
  for (const std::string& name : folderEntries(folder)) {
    if (!isPartialDownloadName(name)) continue;
    try {
      removeFile(joinPath(folder, name));
    } catch (const Failure&) {
    }
  }
}

FileDownloads::Folder FileDownloads::prepareFolder() {
  const std::string folder = toUtf8(run_.downloadFolder);
  // An empty or relative folder would put files wherever the crawler happens to run (the root of
  // the file system, say).
  if (!isAbsolutePath(folder)) return Folder::kNotNamedInFull;
  if (!folderExists(folder)) return Folder::kMissing;
  namedFolder_ = run_.downloadFolder;
  const char16_t separator = static_cast<char16_t>(pathSeparator());
  if (run_.downloadFolder.back() != separator) run_.downloadFolder += separator;
  removeLeftOverParts();
  nextPartial_ = 0;
  // A small file made new and removed again: the folder takes the downloads' part files.
  if (const std::optional<Failure> refused = probeFolder()) {
    run_.downloadFolder = namedFolder_;
    return refused->mendable() == Mendable::kNoRoom ? Folder::kNoRoom : Folder::kNotWritable;
  }
  return Folder::kReady;
}

std::optional<Failure> FileDownloads::probeFolder() {
  // A block's worth: a full disk may still make an empty file.
  Download probe;
  const DownloadTrouble met = onItsFiles([&] {
    openPartial(probe);
    probe.partial.append(std::string(4096, '\0'));
    probe.partial.close();
  });
  discardPartial(probe);
  if (const Failure* failure = std::get_if<Failure>(&met)) return *failure;
  if (!std::holds_alternative<std::monostate>(met)) return Failure(kInternalFailure, "try the download folder");
  return std::nullopt;
}

std::u16string FileDownloads::refusal(Folder state, const std::u16string& folder) {
  std::u16string what;
  switch (state) {
    case Folder::kReady: return u"";
    case Folder::kNotNamedInFull:
      what = trimmed(folder).empty()
                 ? std::u16string(u"ダウンロードフォルダーが設定されていません。")
                 : u"ダウンロードフォルダー「" + folder + u"」は、ドライブやルートから始まる完全なパスではありません。";
      break;
    case Folder::kMissing:
      what = u"ダウンロードフォルダー「" + folder + u"」がありません（移動したか、削除されたようです）。";
      break;
    case Folder::kNotWritable:
      what = u"ダウンロードフォルダー「" + folder + u"」にファイルを書き込めません。";
      break;
    case Folder::kNoRoom:
      what = u"ダウンロードフォルダー「" + folder + u"」のあるディスクに空きがありません。";
      return what + u"\n調査を始めずに終了しました（アドレス帳はそのままです）。\n"
                    u"要らないファイルを削除して空きを作ってから、もう一度 Harvalo を起動してください。";
  }
  return what + u"\n調査を始めずに終了しました（アドレス帳はそのままです）。\n"
                u"環境設定でダウンロードフォルダーを選んでから、もう一度 Harvalo を起動してください。";
}

std::optional<std::u16string> FileDownloads::nameOf(const Download& d) const {
  if (!run_.todaysKinds) return mediaFileName(d.link, false, d.today, run_.queueCursor.value());
  // A stream: its playlist's name, ".m3u8" and the query left out, in the suffix of what came.
  if (d.stream) {
    const std::u16string_view path = linkPath(d.link);
    const std::u16string named(namesAStream(path) ? path.substr(0, path.size() - 5) : path);
    return readableFileName(named, d.queryEncoding, d.suffix.empty() ? u".mp4" : d.suffix, d.today,
                            run_.queueCursor.value());
  }
  // Today's web: a name a user can read; a file named by its first bytes ends in its kind's suffix
  // (before they have come, any will do to tell whether there is a name).
  const std::u16string_view kindSuffix = !d.byContent ? std::u16string_view() : d.suffix.empty() ? u".jpg" : d.suffix;
  return readableFileName(d.link, d.queryEncoding, kindSuffix, d.today, run_.queueCursor.value());
}

std::shared_ptr<Download> FileDownloads::start(const MediaDownload& file, const std::string& page) {
  if (mode_ == Mode::kNotAllowed) return nullptr;
  const std::u16string& link = file.link;
  // A link without a host part, a path part or a name tail is abandoned like a failed transfer.
  // (The queue cursor in the name is that of the download's turn; it never decides whether there
  // is a name.)
  const std::optional<LinkParts> parts = splitLink(link);
  auto d = std::make_shared<Download>();
  d->link = link;
  d->page = page;
  d->today = platform_.todayText();
  d->queryEncoding = file.queryEncoding;
  if (run_.todaysKinds) d->byContent = file.byContent;
  d->stream = run_.todaysKinds && file.stream;
  if (!parts || !nameOf(*d)) return nullptr;
  d->address = toCp932(parts->hostPart + u"/" + parts->pathPart);
  if (const std::optional<MediaMatch> kind = mediaKindOf(link, run_.todaysKinds); kind && !d->stream) d->suffix = kind->suffix;
  inFlight_.insert(d);
  if (mode_ == Mode::kAtTheirTurns) {
    moveOn(*d, Download::Progress::kAskedAtItsTurn);  // fetched when its turn comes
  } else {
    begin(d);
  }
  return d;
}

void FileDownloads::begin(const std::shared_ptr<Download>& d) {
  const std::weak_ptr<Download> held = d;
  auto receive = [this, held](std::string_view piece) {
    const std::shared_ptr<Download> download = held.lock();
    if (!download) return false;  // given up
    bool goOn = true;
    DownloadTrouble met = onItsFiles([&] { goOn = takeBody(*download, piece); });
    if (const Failure* failure = std::get_if<Failure>(&met)) {
      // Out of room while others are in flight too: they may be what took it.
      if (failure->mendable() == Mendable::kNoRoom && transfers_.limits().total > 1) setMode(Mode::kOutOfRoom);
    }
    if (!std::holds_alternative<std::monostate>(met)) {
      download->trouble = std::move(met);  // it waits for the download's turn
      return false;
    }
    if (!goOn) return false;
    events_.yieldEvents();
    return true;
  };
  auto done = [this, held](const HttpResult& r) {
    const std::shared_ptr<Download> download = held.lock();
    if (!download) return;
    download->result = r;
    moveOn(*download, Download::Progress::kArrived);
    // A finished download holds no file open while it waits for its turn (a page may decide
    // dozens).
    DownloadTrouble met = onItsFiles([&] { download->partial.close(); });
    if (std::holds_alternative<std::monostate>(download->trouble)) download->trouble = std::move(met);
  };
  if (run_.todaysKinds) d->digest.emplace();
  moveOn(*d, Download::Progress::kOnItsWay);
  if (d->stream) {
    d->streamFetch = StreamFetch::start(transfers_, d->address, maxBytes_, heldAhead_, receive, done);
    return;
  }
  d->request = transfers_.request(d->address, TransferScheduler::Priority::kPageInHand, receive, done);
}

void FileDownloads::cancelTransfers(Download& d) {
  if (d.streamFetch) {
    d.streamFetch->cancel();
    d.streamFetch.reset();
  }
  transfers_.cancel(d.request);
}

Failure FileDownloads::namingTheFolder(const Failure& failure) const {
  if (failure.mendable() == Mendable::kNo) return failure;
  return Failure(failure.code(), failure.point(), toUtf8(namedFolder_), failure.mendable());
}

bool FileDownloads::takeBody(Download& d, std::string_view piece) {
  // Refused as soon as it shows what it is, before a byte of an error page reaches the disk. (A
  // stream's parts are each checked as they come, stream_fetch.h.)
  if (!d.stream && d.received == 0 && !isSuccessStatus(transfers_.status(d.request))) {
    d.refusal = Refusal::kErrorAnswer;
    return false;
  }
  // A file named by its first bytes comes as an image, a video or plain bytes, or not at all.
  if (d.received == 0 && d.byContent && !mayBeMediaType(transfers_.contentType(d.request))) {
    d.refusal = Refusal::kNotItsKind;
    return false;
  }
  if (d.received + static_cast<int64_t>(piece.size()) > maxBytes_) {
    d.refusal = Refusal::kTooLarge;
    return false;
  }
  if (run_.todaysKinds && d.head.size() < kMediaHeadBytes) {
    d.head.append(piece.substr(0, kMediaHeadBytes - d.head.size()));
    if (d.head.size() == kMediaHeadBytes && !headIsOfItsKind(d)) {
      d.refusal = Refusal::kNotItsKind;
      return false;
    }
  }
  if (!d.partial.isOpen()) openPartial(d);
  d.partial.append(piece);
  d.received += static_cast<int64_t>(piece.size());
  if (d.digest) d.digest->add(piece);
  return true;
}

bool FileDownloads::headIsOfItsKind(Download& d) const {
  if (d.stream || (d.byContent && d.suffix.empty())) return tellKind(d);
  return d.suffix.empty() || startsAsItsKind(d.suffix, d.head);
}

bool FileDownloads::tellKind(Download& d) const {
  if (d.stream) {
    const std::optional<std::u16string_view> suffix = streamSuffixOf(d.head);
    if (suffix) d.suffix = *suffix;
    return suffix.has_value();
  }
  const std::optional<HeadKind> kind = kindOfHead(d.head);
  if (!kind) return false;
  if ((kind->kind == MediaKind::kVideo && run_.mediaOption == kDropVideo) ||
      (kind->kind == MediaKind::kImage && run_.mediaOption == kDropImage)) {
    return false;  // the media option drops what it turned out to be
  }
  d.suffix = kind->suffix;
  return true;
}

DownloadTrouble FileDownloads::whatFailed(Download& d) const {
  if (!std::holds_alternative<std::monostate>(d.trouble)) return d.trouble;
  const std::string what = "download " + toUtf8(d.link) + ": ";
  switch (d.refusal) {
    case Refusal::kNone: break;
    case Refusal::kTooLarge: return TransferFailed{kTransferFailure, what + "longer than a download may be"};
    case Refusal::kErrorAnswer: return TransferFailed{kTransferErrorAnswer, what + "an error answer"};
    case Refusal::kNotItsKind: return TransferFailed{kTransferNotItsKind, what + "not a file of its kind"};
  }
  if (!d.result.complete()) {
    return TransferFailed{d.result.failureCode != 0 ? d.result.failureCode : kTransferFailure, what + d.result.error};
  }
  // A body that never came (an empty one) was never looked at on its way.
  if (!isSuccessStatus(d.result.status)) return TransferFailed{kTransferErrorAnswer, what + "an error answer"};
  // A body shorter than the bytes that tell its kind is told by what came.
  if ((d.byContent || d.stream) && d.suffix.empty() && !tellKind(d)) {
    return TransferFailed{kTransferNotItsKind, what + "no file of a kind kept"};
  }
  if (run_.todaysKinds && !d.stream && !d.suffix.empty() && !startsAsItsKind(d.suffix, d.head)) {
    return TransferFailed{kTransferNotItsKind, what + "not a file of its kind"};
  }
  return {};
}

void FileDownloads::fetchAtTheirTurns() {
  setMode(Mode::kAtTheirTurns);
  for (const std::shared_ptr<Download>& d : inFlight_) {
    cancelTransfers(*d);
    discardPartial(*d);
    d->received = 0;
    d->head.clear();
    d->digest.reset();
    d->refusal = Refusal::kNone;
    d->trouble = {};
    d->result = HttpResult{};
    moveOn(*d, Download::Progress::kAskedAtItsTurn);
    if (d->byContent || d->stream) d->suffix = {};  // told again by the bytes fetched again
  }
}

bool FileDownloads::giveBackRoom() {
  if (transfers_.limits().total <= 1 || mode_ == Mode::kAtTheirTurns) return false;
  bool heldRoom = false;
  for (const std::shared_ptr<Download>& d : inFlight_) heldRoom = heldRoom || !d->partialPath.empty();
  if (!heldRoom) return false;
  fetchAtTheirTurns();
  return true;
}

void FileDownloads::openPartial(Download& d) {
  // The part file is created new under a name that nothing has, and never through a link: what a
  // download writes can only land in a file of its own in the download folder. The run takes its
  // numbers in turn, so a page of many files does not try every name its own parts hold; a name
  // held by someone else is passed over.
  const std::string folder = toUtf8(run_.downloadFolder);
  for (int tries = 1;; ++tries) {
    const std::string path = folder + partialDownloadName(nextPartial_++);
    try {
      d.partial.open(path, File::Mode::kCreateNew);
      d.partialPath = path;
      return;
    } catch (const Failure& failure) {
      if (failure.code() != kFileAlreadyExists) throw;
      if (tries == kPartialNames) throw Failure(kBadFileNameOrNumber, "every part file name is taken in " + folder);
    }
  }
}

void FileDownloads::discardPartial(Download& d) {
  d.partial.close();
  if (d.partialPath.empty()) return;
  try {
    removeFile(d.partialPath);
  } catch (const Failure&) {
  }
  d.partialPath.clear();
}

void FileDownloads::abandon(const std::shared_ptr<Download>& d) {
  if (d->progress == Download::Progress::kWaitedFor) hideProgress();
  cancelTransfers(*d);
  discardPartial(*d);
  inFlight_.erase(d);
}

void FileDownloads::abandonAll() {
  hideProgress();
  for (const std::shared_ptr<Download>& d : inFlight_) discardPartial(*d);
  inFlight_.clear();
}

Outcome FileDownloads::finish(const std::shared_ptr<Download>& download) {
  Download& d = *download;
  // Out of room while several were in flight, before its turn or while it came to its end: the
  // part files of the others are given back and each download is fetched alone at its turn, this
  // one first, as one transfer at a time fetches them. (Called again after each wait: what is done
  // is not done twice.)
  for (;;) {
    if (mode_ == Mode::kOutOfRoom) fetchAtTheirTurns();
    if (d.progress == Download::Progress::kAskedAtItsTurn) begin(download);  // alone: every other waits for its turn
    if (d.progress == Download::Progress::kOnItsWay) {
      moveOn(d, Download::Progress::kWaitedFor);
      d.waitedForSinceMs = platform_.steadyMs();
    }
    // At a stop a stream still on its way is given up: it may run for long.
    if (d.stream && d.progress != Download::Progress::kArrived && run_.stopRequest == StopRequest::kEnd) {
      abandon(download);
      return Outcome::goOn();
    }
    if (d.progress != Download::Progress::kArrived) return waitFor(d);
    if (mode_ != Mode::kOutOfRoom) break;
  }
  hideProgress();
  struct Finished {
    std::set<std::shared_ptr<Download>>& inFlight;
    const std::shared_ptr<Download>& download;
    ~Finished() { inFlight.erase(download); }
  } finished{inFlight_, download};
  // The steps of one download, in the order of a crawl of one transfer at a time; a failure of its
  // part file is raised here, at its turn. The name takes the queue cursor of the turn: where a
  // crawl of one transfer at a time stood when routing asked for the download.
  std::optional<std::u16string> name = nameOf(d);
  if (!name) {
    discardPartial(d);
    return Outcome::goOn();
  }
  // The part file goes whatever comes of the download, a failure that ends the run included.
  struct Discarded {
    FileDownloads& downloads;
    Download& download;
    ~Discarded() { downloads.discardPartial(download); }
  } discarded{*this, d};
  DownloadTrouble trouble = whatFailed(d);
  if (std::holds_alternative<std::monostate>(trouble)) {
    if (d.byContent) {
      if (std::optional<std::u16string> told = nameOf(d)) name = std::move(told);  // it ends in its kind's suffix
    }
    events_.yieldEvents();
    trouble = onItsFiles([&] {
      if (d.partialPath.empty()) openPartial(d);  // an empty body
      events_.yieldEvents();
      d.partial.close();
      events_.yieldEvents();
    });
  }
  if (std::holds_alternative<std::monostate>(trouble)) trouble = keep(d, *name);
  discardPartial(d);  // nothing left when it took its name; and the room it held is given back
  if (!std::holds_alternative<std::monostate>(trouble)) return settle(trouble);
  view_.setCounterText(keptCountText(run_.keptCount));
  events_.yieldEvents();
  events_.yieldEvents();
  return Outcome::goOn();
}

Outcome FileDownloads::waitFor(const Download& d) {
  const int64_t waited = platform_.steadyMs() - d.waitedForSinceMs;
  if (waited < kProgressShownAfterMs) return Outcome::wait(static_cast<int>(kProgressShownAfterMs - waited));
  showProgress(d);
  return Outcome::wait();  // the progress moves as bytes come: each piece ends the wait
}

void FileDownloads::showProgress(const Download& d) {
  const int64_t announced = transfers_.announcedLength(d.request);
  TaskProgress progress;
  ShownProgress now{-1, d.received >> 20};
  if (d.streamFetch && d.streamFetch->parts() > 0) {
    // A stream: the parts done of its parts.
    progress.state = TaskProgress::State::kPart;
    progress.part = static_cast<double>(d.streamFetch->partsDone()) / static_cast<double>(d.streamFetch->parts());
    now.percent = static_cast<int64_t>(progress.part * 100);
  } else if (announced > 0) {
    progress.state = TaskProgress::State::kPart;
    progress.part = std::min(1.0, static_cast<double>(d.received) / static_cast<double>(announced));
    now.percent = std::min<int64_t>(100, d.received * 100 / announced);
  } else {
    progress.state = TaskProgress::State::kIndeterminate;
  }
  if (shown_ && shown_->percent == now.percent && (now.percent >= 0 || shown_->megabytes == now.megabytes)) return;
  shown_ = now;
  platform_.showProgress(progress);
  view_.setAddressTip(downloadProgressTip(d.link, d.received, announced));
}

void FileDownloads::hideProgress() {
  if (!shown_) return;
  shown_.reset();
  platform_.showProgress(TaskProgress{});
  view_.setAddressTip(u"");
}

DownloadTrouble FileDownloads::keep(Download& d, const std::u16string& name) {
  // Below the size floor: not kept, and no other file is touched for it.
  if (static_cast<double>(d.received) < run_.sizeFloor) return {};
  std::optional<std::pair<int64_t, Sha256::Digest>> body;
  if (d.digest) {
    body.emplace(d.received, d.digest->finish());
    d.digest.reset();
    if (keptBodies_.count(*body) != 0) return {};  // kept once in this run already
  }
  // Marked as browsers mark a download, before it takes its name (the mark goes with it): a file
  // found holding its bytes already is left as it is. The mark is no part of what is compared.
  platform_.markOrigin(d.partialPath, markedAddress(d.address), markedAddress(d.page));
  std::optional<PlacedDownload> placed;
  DownloadTrouble met = onItsFiles([&] { placed = placeDownload(d.partialPath, d.received, toUtf8(run_.downloadFolder), name); });
  if (!std::holds_alternative<std::monostate>(met)) return met;
  if (placed->written) d.partialPath.clear();  // the part file is the kept file now
  ++run_.keptCount;
  if (body) keptBodies_.insert(*body);
  events_.yieldEvents();
  return {};
}

Outcome FileDownloads::settle(const DownloadTrouble& trouble) {
  // The transfer's: the file is given up, unless no file can be fetched now.
  if (const auto* transfer = std::get_if<TransferFailed>(&trouble)) {
    if (std::optional<std::u16string> ending = policy_.endingTrouble(transfer->code)) return Outcome::endsHere(std::move(*ending));
    return Outcome::goOn();
  }
  if (const auto* file = std::get_if<Failure>(&trouble)) return settleFileFailure(*file);
  // Neither kind (no memory, say): as the policy says.
  const std::exception_ptr other = std::get<std::exception_ptr>(trouble);
  if (isSkipped(FailurePolicy::codeOf(other))) return Outcome::goOn();
  (void)policy_.reportAndEnd(other);
  return Outcome::end(1);
}

Outcome FileDownloads::settleFileFailure(const Failure& f) {
  // The download folder itself, or this file alone? Out of room is the folder's (the next file
  // would meet it too, and this one is kept once room is made); a file too large for the file
  // system or the process, or a name it refuses, is the file's alone; for any other failure, the
  // folder is the folder's when it takes no small new file now.
  if (f.mendable() == Mendable::kNoRoom) return Outcome::endsHere(downloadFolderFailed(*mendableReport(f)));
  if (f.mendable() == Mendable::kFileTooLarge || f.code() == kBadFileNameOrNumber) return Outcome::goOn();
  const std::optional<Failure> folder = probeFolder();
  if (!folder) return Outcome::goOn();
  if (!folderExists(toUtf8(namedFolder_))) {
    return Outcome::endsHere(downloadFolderFailed(
        u"ダウンロードフォルダー「" + namedFolder_ + u"」がありません（移動したか、削除されたようです）。\n"
        u"フォルダーを元に戻すか、環境設定でダウンロードフォルダーを選んでから、もう一度 Harvalo を起動してください。\n"
        u"（エラー " + decimalText(folder->code()) + u"）"));
  }
  return Outcome::endsHere(downloadFolderFailed(mendableReport(*folder).value_or(failureReport(*folder))));
}

}  // namespace harvalo
