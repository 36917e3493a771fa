// The file downloader: each video or image link saved into the download folder under its
// generated name, deleted again below the size floor, and counted in the window. A download starts
// as routing asks for it, several in flight at once; its body is written to a part file of its own
// in the download folder as it arrives, and it takes its name only when the transfer is complete
// and its turn has come, in routing order, so a failed transfer leaves nothing behind, a large
// video never has to fit in memory, and every file is what a crawl of one transfer at a time
// leaves.
#include "crawler.h"

#include <exception>
#include <optional>

#include "cp932.h"
#include "crawler_view.h"
#include "download_name.h"
#include "failure.h"
#include "file.h"
#include "formats.h"
#include "http_client.h"
#include "services.h"

namespace harvalo {

namespace {
constexpr const char* kPartialPrefix = ".harvalo-download";
constexpr const char* kPartialSuffix = ".part";
constexpr int kPartialNames = 100;  // names tried before a download gives up
}  // namespace

std::string Crawler::partialDownloadName(int n) {
  return std::string(kPartialPrefix) + (n == 0 ? "" : "-" + std::to_string(n)) + kPartialSuffix;
}

bool Crawler::isPartialDownloadName(const std::string& name) {
  const std::string prefix = kPartialPrefix, suffix = kPartialSuffix;
  if (name.size() < prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (middle.empty()) return true;
  return middle.size() >= 2 && middle[0] == '-' && middle.find_first_not_of("0123456789", 1) == std::string::npos;
}

void Crawler::startDownload(const std::u16string& link) {
  if (!downloadsAllowed_) return;
  std::optional<LinkParts> parts = splitLink(link);
  const std::u16string today = platform_.todayText();
  // A link without a host part, a path part or a name tail is abandoned like a failed transfer.
  // (The queue cursor in the name is that of the download's turn; it never decides whether there
  // is a name.)
  if (!parts || !mediaFileName(link, run_.todaysKinds, today, plan_.cursor)) return;

  if (!downloadFolderReady_) {
    const char16_t separator = static_cast<char16_t>(pathSeparator());
    if (run_.downloadFolder.empty() || run_.downloadFolder.back() != separator) run_.downloadFolder += separator;
    downloadFolderReady_ = true;
  }
  auto d = std::make_shared<Download>();
  d->link = link;
  d->today = today;
  Download* raw = d.get();
  auto receive = [this, raw](std::string_view piece) {
    try {
      if (!raw->partial.isOpen()) openPartial(*raw);
      if (raw->received + static_cast<int64_t>(piece.size()) > limits_.maxDownloadBytes) {
        raw->tooLarge = true;
        return false;
      }
      raw->partial.append(piece);
      raw->received += static_cast<int64_t>(piece.size());
    } catch (...) {
      raw->failure = std::current_exception();  // the failure waits for the download's turn
      return false;
    }
    yield();
    return true;
  };
  openDownloads_.insert(d);
  d->request = transfers_.request(toCp932(parts->hostPart + u"/" + parts->pathPart), false, receive,
                                  [raw](const HttpResult& r) {
                                    raw->result = r;
                                    raw->done = true;
                                    // A finished download holds no file open while it waits for its
                                    // turn (a page may decide dozens).
                                    try {
                                      raw->partial.close();
                                    } catch (...) {
                                      if (!raw->failure) raw->failure = std::current_exception();
                                    }
                                  });
  Effect effect(EffectKind::kDownload, plannerPage_);
  effect.download = std::move(d);
  decide(std::move(effect));
}

void Crawler::storePage(const std::u16string& link) {
  Effect effect(EffectKind::kInsert, plannerPage_);
  effect.text = link;
  effect.plannedRecord = planInsert(link);
  decide(std::move(effect));
}

void Crawler::openPartial(Download& d) {
  // The part file is created new under a name that nothing has, and never through a link: what a
  // download writes can only land in a file of its own in the download folder.
  const std::string folder = toUtf8(run_.downloadFolder);
  for (int n = 0;; ++n) {
    const std::string path = folder + partialDownloadName(n);
    try {
      d.partial.open(path, File::Mode::kCreateNew);
      d.partialPath = path;
      return;
    } catch (const Failure& failure) {
      if (failure.code() != kFileAlreadyExists) throw;
      if (n + 1 == kPartialNames) throw Failure(kBadFileNameOrNumber, "every part file name is taken in " + folder);
    }
  }
}

void Crawler::discardPartial(Download& d) {
  d.partial.close();
  if (d.partialPath.empty()) return;
  try {
    removeFile(d.partialPath);
  } catch (const Failure&) {
  }
  d.partialPath.clear();
}

void Crawler::finishDownload(Download& d) {
  // The steps of one download, in the order of a crawl of one transfer at a time; a failure of its
  // part file is raised here, at its turn. The name takes the queue cursor of the turn: where a
  // crawl of one transfer at a time stood when routing asked for the download.
  std::optional<std::u16string> name = mediaFileName(d.link, run_.todaysKinds, d.today, run_.queueCursor);
  if (!name) {
    discardPartial(d);
    return;
  }
  const std::string path = toUtf8(run_.downloadFolder) + toUtf8(*name);
  bool saved = false;
  try {
    saved = policy_.attempt([&] {
      if (d.failure) std::rethrow_exception(d.failure);
      if (!d.result.complete || d.tooLarge) {
        throw Failure(d.result.failureCode != 0 ? d.result.failureCode : kTransferFailure,
                      "download " + toUtf8(d.link) + ": " + d.result.error);
      }
      yield();
      if (d.partialPath.empty()) openPartial(d);  // an empty body
      yield();
      d.partial.close();
      renameFile(d.partialPath, path);
      d.partialPath.clear();
      yield();
    });
  } catch (...) {
    discardPartial(d);
    throw;
  }
  if (!saved) {
    discardPartial(d);
    return;
  }
  ++run_.keptCount;

  // The size floor.
  policy_.attempt([&] {
    int64_t length = fileLength(path);
    if (length >= 0 && static_cast<double>(length) < run_.sizeFloor) {
      removeFile(path);
      --run_.keptCount;
      yield();
    }
  });

  view_.setCounterText(keptCountText(run_.keptCount));
  yield();
  yield();
}

}  // namespace harvalo
