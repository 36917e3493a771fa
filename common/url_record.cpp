// Records of the URL store (see url_record.h).
#include "url_record.h"

#include <cstring>

#include "cp932.h"
#include "failure.h"
#include "text.h"

namespace harvalo {
namespace {

// Fills exactly `width` bytes, cutting a longer value and padding a shorter one, so nothing of the
// old field remains: 7 written over "123456" leaves "7" and five spaces.
void writeField(std::array<char, kRecordSize>& bytes, size_t offset, size_t width, std::string_view value) {
  size_t n = value.size() < width ? value.size() : width;
  std::memcpy(bytes.data() + offset, value.data(), n);
  std::memset(bytes.data() + offset + n, ' ', width - n);
}

void writeLink(std::array<char, kRecordSize>& bytes, size_t offset, int32_t record) {
  // Without this check writeField would cut 1000000 to "100000", a valid link to the wrong record.
  // The throw comes before any byte changes.
  if (record < 0 || record > kMaxLinkValue) {
    throw Failure(kOverflow, "record number " + std::to_string(record) + " does not fit a link field");
  }
  writeField(bytes, offset, kLinkWidth, std::to_string(record));
}

std::string_view field(const std::array<char, kRecordSize>& bytes, size_t offset, size_t width) {
  return std::string_view(bytes.data() + offset, width);
}

}  // namespace

UrlRecord UrlRecord::make(std::u16string_view mark, int32_t upper, int32_t lower, std::u16string_view url) {
  UrlRecord record;
  // An empty mark is handled apart, since its empty encoding would fail the size test below and
  // become "?".
  std::string markBytes = mark.empty() ? std::string(" ") : toCp932(mark.substr(0, 1));
  if (markBytes.size() != 1) markBytes = "?";
  writeField(record.bytes, kMarkOffset, kMarkWidth, markBytes);
  writeLink(record.bytes, kUpperOffset, upper);
  writeLink(record.bytes, kLowerOffset, lower);
  // toCp932Cut shortens the address first, because the cut in writeField counts bytes and could
  // split a two-byte character.
  writeField(record.bytes, kUrlOffset, kUrlWidth, toCp932Cut(url, kUrlWidth));
  return record;
}

std::u16string UrlRecord::mark() const { return fromCp932(field(bytes, kMarkOffset, kMarkWidth)); }
std::u16string UrlRecord::upper() const { return fromCp932(field(bytes, kUpperOffset, kLinkWidth)); }
std::u16string UrlRecord::lower() const { return fromCp932(field(bytes, kLowerOffset, kLinkWidth)); }
std::u16string UrlRecord::url() const { return fromCp932(field(bytes, kUrlOffset, kUrlWidth)); }

// Trimming the raw bytes is sound because 0x20 is never the second byte of a cp932 character. The
// view points into this record and must not outlive it.
std::string_view UrlRecord::trimmedUrlBytes() const { return trimmedBytes(field(bytes, kUrlOffset, kUrlWidth)); }
std::u16string UrlRecord::trimmedUrl() const { return trimmed(url()); }

int32_t linkFieldValue(std::string_view field) {
  int32_t value = 0;
  size_t i = 0;
  // At most six digits are taken, so the value stays within 999999 and cannot overflow.
  while (i < field.size() && i < kLinkWidth && field[i] >= '0' && field[i] <= '9') {
    value = value * 10 + (field[i] - '0');
    ++i;
  }
  // The size test also guards the loop below, which indexes up to kLinkWidth.
  if (i == 0 || field.size() != kLinkWidth) return kDamagedLink;
  // What follows the digits must be padding: "12" and four spaces read as 12, but in "12 3  " the
  // 3 makes the field damaged.
  for (; i < kLinkWidth; ++i) {
    if (field[i] != ' ') return kDamagedLink;
  }
  return value;
}

int32_t UrlRecord::upperLink() const { return linkFieldValue(field(bytes, kUpperOffset, kLinkWidth)); }
int32_t UrlRecord::lowerLink() const { return linkFieldValue(field(bytes, kLowerOffset, kLinkWidth)); }
void UrlRecord::setUpperLink(int32_t record) { writeLink(bytes, kUpperOffset, record); }
void UrlRecord::setLowerLink(int32_t record) { writeLink(bytes, kLowerOffset, record); }

}  // namespace harvalo
