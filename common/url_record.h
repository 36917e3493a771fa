// One record of the URL store: 192 bytes of space-padded cp932 text, in four fields.
//   mark  (1)   "0" queued, "1" visited; a rebuild stores whatever character its work list gives
//   upper (6)   record number of the subtree of addresses that sort after this one; "0" none
//   lower (6)   record number of the subtree of addresses that sort before this one; "0" none
//   url   (179) the address, cut to the field on a character boundary
// Links are decimal digits, left-aligned, padded with spaces; a field of any other form is a
// damaged link (linkFieldValue).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats.h"

namespace harvalo {

// What a damaged link field reads as: no record number at all.
inline constexpr int32_t kDamagedLink = -1;

// The record number in a 6-byte link field: 1 to 6 decimal digits from its first byte, then only
// spaces. Any other field ("1.5", "9e99", " 5", "-2", all spaces) is damaged: kDamagedLink. This is
// the one place where a link field is read.
int32_t linkFieldValue(std::string_view field);

struct UrlRecord {
  std::array<char, kRecordSize> bytes;

  // A record with the given fields; `mark` is its first character ("?" when that character needs
  // two bytes, " " when the mark is empty), `url` is stored as given, cut to the field.
  static UrlRecord make(std::u16string_view mark, int32_t upper, int32_t lower, std::u16string_view url);

  // The fields as stored, padded, decoded from cp932.
  std::u16string mark() const;
  std::u16string upper() const;
  std::u16string lower() const;
  std::u16string url() const;

  // The url field's bytes without the padding, and decoded.
  std::string_view trimmedUrlBytes() const;
  std::u16string trimmedUrl() const;

  char markByte() const { return bytes[kMarkOffset]; }
  void setMarkByte(char mark) { bytes[kMarkOffset] = mark; }
  // The link fields' record numbers (0 for none), or kDamagedLink.
  int32_t upperLink() const;
  int32_t lowerLink() const;
  // Writes a record number (0 to 999999) into a link field.
  void setUpperLink(int32_t record);
  void setLowerLink(int32_t record);
};

}  // namespace harvalo
