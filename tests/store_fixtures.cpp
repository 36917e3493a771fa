// Store files for tests (see store_fixtures.h).
#include "store_fixtures.h"

#include <algorithm>

#include "cp932.h"
#include "formats.h"
#include "url_store.h"

namespace harvalo::testing {

// Turns lists of marks and addresses into raw store bytes, and store bytes or files back into such
// lists. The builders take bytes as they are and cut by byte count, while both readers convert
// mark and trimmed address to UTF-8, so their results can be compared directly.
std::string rawRecord(const std::string& mark, const std::string& upper, const std::string& lower,
                      const std::string& url) {
  auto field = [](std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
  };
  return field(mark, kMarkWidth) + field(upper, kLinkWidth) + field(lower, kLinkWidth) + field(url, kUrlWidth);
}

std::string rawStore(const StoreEntries& entries) {
  std::string bytes;
  for (const auto& [mark, url] : entries) bytes += rawRecord(mark, "0", "0", url);
  return bytes;
}

StoreEntries storeEntriesOf(const std::string& bytes) {
  StoreEntries entries;
  // The bound is tested before the copy: 400 bytes give two records and the last 16 are not read.
  for (size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
    UrlRecord record;
    std::copy_n(bytes.data() + at, kRecordSize, record.bytes.data());
    entries.emplace_back(toUtf8(record.mark()), toUtf8(record.trimmedUrl()));
  }
  return entries;
}

StoreEntries storeEntries(const std::string& path) {
  UrlStore store;
  store.openFile(path, true);
  StoreEntries entries;
  // Records are numbered from 1, so recordCount() itself is the last one.
  for (int32_t n = 1; n <= store.recordCount(); ++n) {
    UrlRecord record = store.readRecord(n);
    entries.emplace_back(toUtf8(record.mark()), toUtf8(record.trimmedUrl()));
  }
  return entries;
}

}  // namespace harvalo::testing
