// The file downloader: one video or image link saved into the download folder under its
// generated name, deleted again below the size floor, and counted in the window. The body is
// written to a partial file in the download folder as it arrives and takes its name only when the
// transfer is complete, so a failed transfer leaves nothing behind and a large video never has to
// fit in memory.
#include "crawler.h"


#include "cp932.h"
#include "crawler_view.h"
#include "download_name.h"
#include "failure.h"
#include "file.h"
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

void Crawler::downloadFile(const std::u16string& link) {
  if (!downloadsAllowed_) return;
  std::optional<LinkParts> parts = splitLink(link);
  std::optional<std::u16string> name = downloadName(link, platform_.todayText(), run_.queueCursor);
  // A link without a host part, a path part or a name tail is abandoned like a failed transfer.
  if (!parts || !name) return;

  if (!downloadFolderReady_) {
    const char16_t separator = static_cast<char16_t>(pathSeparator());
    if (run_.downloadFolder.empty() || run_.downloadFolder.back() != separator) run_.downloadFolder += separator;
    downloadFolderReady_ = true;
  }
  const std::string folder = toUtf8(run_.downloadFolder);
  const std::string path = folder + toUtf8(*name);

  // The part file is created new under a name that nothing has, and never through a link: what
  // a download writes can only land in a file of its own in the download folder.
  File partial;
  std::string partialPath;
  auto openPartial = [&] {
    for (int n = 0;; ++n) {
      partialPath = folder + partialDownloadName(n);
      try {
        partial.open(partialPath, File::Mode::kCreateNew);
        partialDownload_ = partialPath;
        return;
      } catch (const Failure& failure) {
        if (failure.code() != kFileAlreadyExists) throw;
        if (n + 1 == kPartialNames) throw Failure(kBadFileNameOrNumber, "every part file name is taken in " + folder);
      }
    }
  };
  int64_t received = 0;
  auto receive = [&](std::string_view piece) {
    if (!partial.isOpen()) openPartial();
    if (received + static_cast<int64_t>(piece.size()) > limits_.maxDownloadBytes) return false;
    partial.append(piece);
    received += static_cast<int64_t>(piece.size());
    yield();
    return true;
  };
  auto discardPartial = [&] {
    partial.close();
    if (!partialDownload_.empty()) {
      try {
        removeFile(partialDownload_);
      } catch (const Failure&) {
      }
      partialDownload_.clear();
    }
  };

  // Fetch and save: the transfer, then the complete body under its name.
  bool saved = false;
  try {
    saved = policy_.attempt([&] {
      HttpResult result = http_.fetch(toCp932(parts->hostPart + u"/" + parts->pathPart), receive, [this] { yield(); });
      if (!result.complete) {
        throw Failure(result.failureCode != 0 ? result.failureCode : kTransferFailure,
                      "download " + toUtf8(link) + ": " + result.error);
      }
      yield();
      if (!partial.isOpen()) openPartial();  // an empty body
      yield();
      partial.close();
      renameFile(partialPath, path);
      partialDownload_.clear();
      yield();
    });
  } catch (...) {
    discardPartial();
    throw;
  }
  if (!saved) {
    discardPartial();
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
