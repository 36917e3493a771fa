// Small text helpers (see text.h).
#include "text.h"

namespace harvalo {

namespace {
// One body serves UTF-16 and byte views. The result points into the caller's characters, so it
// must not outlive them. Text of spaces alone gives an empty view.
template <typename View>
View trimSpaces(View text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  return text.substr(begin, end - begin);
}
}  // namespace

std::u16string_view trimmedView(std::u16string_view text) { return trimSpaces(text); }

bool endsWith(std::u16string_view text, std::u16string_view suffix) {
  // The length test comes first because the subtraction is unsigned and would wrap for a suffix
  // longer than the text. An empty suffix matches every text.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool endsWithIgnoringCase(std::u16string_view text, std::u16string_view suffix) {
  if (text.size() < suffix.size()) return false;
  const std::u16string_view end = text.substr(text.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i) {
    // Only `text` is folded: "A.HTM" ends in ".htm", but a suffix holding a capital letter can
    // never match.
    const char16_t c = end[i] >= u'A' && end[i] <= u'Z' ? static_cast<char16_t>(end[i] - u'A' + u'a') : end[i];
    if (c != suffix[i]) return false;
  }
  return true;
}
std::u16string trimmed(std::u16string_view text) { return std::u16string(trimSpaces(text)); }
std::string_view trimmedBytes(std::string_view bytes) { return trimSpaces(bytes); }
std::string_view trimmedBlanks(std::string_view bytes) {
  const size_t from = bytes.find_first_not_of(" \t");
  // After this test a last non-blank surely exists. For "\t a b " the first is at 2 and the last
  // at 4, so 3 bytes remain.
  if (from == std::string_view::npos) return {};
  return bytes.substr(from, bytes.find_last_not_of(" \t") - from + 1);
}

// Widens byte by byte without decoding, so cp932 text has to go through fromCp932 instead.
std::u16string asciiText(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::u16string decimalText(long long value) { return asciiText(std::to_string(value)); }

}  // namespace harvalo
