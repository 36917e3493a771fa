// Cutting cp932 text to a field width on a character boundary, and whether text survives the
// trip through cp932 (see cp932.h).
#include "cp932.h"

namespace harvalo {

std::string toCp932Cut(std::u16string_view text, size_t maxBytes) {
  std::string bytes = toCp932(text);
  if (bytes.size() <= maxBytes) return bytes;
  // Walk whole characters: a lead byte (0x81-0x9F, 0xE0-0xFC) starts a two-byte character.
  size_t end = 0;
  while (end < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[end]);
    size_t width = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ? 2 : 1;
    if (end + width > maxBytes) break;
    end += width;
  }
  bytes.resize(end);
  return bytes;
}

size_t firstCharacterCp932Loses(std::u16string_view text) {
  if (fromCp932(toCp932(text)) == text) return text.size();
  for (size_t i = 0; i < text.size(); ++i) {
    const std::u16string_view one = text.substr(i, 1);
    if (fromCp932(toCp932(one)) != one) return i;
  }
  return text.size();
}

}  // namespace harvalo
