// The store organizer (see organizer.h).
#include "organizer.h"

#include <array>

#include "services.h"
#include "store_lock.h"
#include "store_rebuild.h"
#include "text.h"
#include "url_store.h"
#include "work_list.h"

namespace harvalo {
namespace {

constexpr long kVisitedMemory = 30000;
constexpr int32_t kNewestSpan = 100;
constexpr size_t kPrefixLength = 120;
constexpr size_t kRecentPrefixes = 9;
constexpr long kLineLimit = 42000;  // the entry that reaches it is not written

}  // namespace

void organizeStore(const std::string& folder, Platform& platform, const std::function<void()>& repaint) {
  // The crawler that handed the store over may still be ending.
  FileLock lock;
  waitForStoreLock(lock, folder, kOrganizerProgram, platform, kStoreLockWaitSeconds);
  UrlStore store;
  store.openStore(folder);
  const int32_t n = store.recordCount();
  WorkList list;
  list.createWorkList(folder);
  long count = 0;

  auto read = [&](int32_t number) {
    platform.yieldEvents();
    return store.readRecord(number);
  };
  // A record whose address holds a line break (a damaged store) cannot be a line of the list: it
  // is left out, as if it were not there.
  auto write = [&](const UrlRecord& record) { return list.addWorkLine(trimmed(record.mark()), record.trimmedUrl()); };

  // Pass 1: visited memory, newest first.
  for (int32_t r = n; r >= 1 && count < kVisitedMemory; --r) {
    UrlRecord record = read(r);
    if (trimmed(record.mark()) != u"0" && write(record)) ++count;
  }

  // Pass 2: the newest queued records.
  const int32_t low = n - kNewestSpan < 1 ? 1 : n - kNewestSpan;
  for (int32_t r = n; r >= low; --r) {
    UrlRecord record = read(r);
    if (trimmed(record.mark()) != u"1" && write(record)) ++count;
  }

  // Pass 3: queued records from the oldest, without close repeats.
  std::array<std::u16string, kRecentPrefixes> recent;  // newest first
  size_t held = 0;
  for (int32_t r = 1; r <= n; ++r) {
    UrlRecord record = read(r);
    if (trimmed(record.mark()) == u"1") continue;
    std::u16string url = record.trimmedUrl();
    if (!WorkList::fitsOneLine(trimmed(record.mark()), url)) continue;
    std::u16string prefix = url.substr(0, kPrefixLength);
    bool repeat = false;
    for (size_t i = 0; i < held; ++i) {
      if (recent[i] == prefix) repeat = true;
    }
    if (repeat) continue;
    for (size_t i = (held < kRecentPrefixes ? held : kRecentPrefixes - 1); i > 0; --i) recent[i] = std::move(recent[i - 1]);
    recent[0] = prefix;
    if (held < kRecentPrefixes) ++held;
    ++count;
    if (count == kLineLimit) break;
    write(record);
  }

  store.closeStore();
  list.closeWorkList();

  RebuildOptions options;
  options.skipShort = true;
  options.pumpEvents = true;
  options.afterAppend = repaint;
  rebuildStore(folder, options, platform);
}

}  // namespace harvalo
