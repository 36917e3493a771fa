// Download names (see download_name.h).
#include "download_name.h"

#include <algorithm>

#include "file.h"
#include "media_kinds.h"
#include "text.h"

namespace harvalo {
namespace {

// The character at position `p` (from 1), or nothing past the end, as the text functions give it.
std::u16string_view characterAt(std::u16string_view text, size_t p) {
  if (p < 1 || p > text.size()) return {};
  return text.substr(p - 1, 1);
}

std::u16string lastCharacters(const std::u16string& text, size_t n) {
  return text.size() <= n ? text : text.substr(text.size() - n);
}

// Every position of a name counts from one character later in a secure link, whose scheme is one
// character longer than "http://".
size_t schemeShift(std::u16string_view link) {
  constexpr std::u16string_view kSecure = u"https://";
  return link.substr(0, kSecure.size()) == kSecure ? 1 : 0;
}

}  // namespace

std::optional<LinkParts> splitLink(std::u16string_view link) {
  const size_t first = 8 + schemeShift(link);  // the first character after the scheme
  if (link.size() < first) return std::nullopt;
  size_t slash = link.find(u'/', first - 1);
  if (slash == std::u16string_view::npos) return std::nullopt;
  return LinkParts{std::u16string(link.substr(0, slash)), std::u16string(link.substr(slash + 1))};
}

std::optional<std::u16string> nameTail(std::u16string_view link) {
  const size_t length = link.size();
  const size_t lowest = 10 + schemeShift(link);
  if (length < lowest + 5) return std::nullopt;
  for (size_t p = length - 5; p >= lowest; --p) {
    char16_t c = link[p - 1];
    if (c == u'/' || c == u'.' || c == u'=' || c == u'?') return std::u16string(link.substr(p));
  }
  return std::nullopt;
}

std::optional<std::u16string> downloadName(std::u16string_view link, std::u16string_view today, int32_t queueCursor) {
  std::optional<std::u16string> tail = nameTail(link);
  if (!tail) return std::nullopt;

  const size_t shift = schemeShift(link);
  std::u16string dayAndYear = lastCharacters(std::u16string(today), 7);
  std::u16string position = lastCharacters(u"000000" + decimalText(static_cast<long long>(queueCursor) - 1), 6);
  std::u16string hostLetters;
  hostLetters.append(characterAt(link, 8 + shift)).append(characterAt(link, 9 + shift));
  size_t p = 12 + shift;
  while (p < 15 + shift && (characterAt(link, p) == u"/" || characterAt(link, p) == u".")) ++p;
  hostLetters.append(characterAt(link, p));

  std::u16string name = dayAndYear + u"-" + position + u"-" + hostLetters + u"-" + *tail;
  if (!isPlainFileName(name)) return std::nullopt;  // it could leave the folder, or is no file name here
  return name;
}

std::optional<std::u16string> mediaFileName(std::u16string_view link, bool todaysKinds, std::u16string_view today,
                                             int32_t queueCursor) {
  return downloadName(nameSourceOf(link, todaysKinds), today, queueCursor);
}

std::u16string numberedName(std::u16string_view name, int n) {
  size_t suffix = name.rfind(u'.');
  const auto letterOrDigit = [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  };
  if (suffix == std::u16string_view::npos || suffix + 1 == name.size() ||
      !std::all_of(name.begin() + static_cast<std::ptrdiff_t>(suffix) + 1, name.end(), letterOrDigit)) {
    suffix = name.size();
  }
  std::u16string stem(name.substr(0, suffix));
  const std::u16string end = u"-" + decimalText(n) + std::u16string(name.substr(suffix));
  while (!fileNameFits(stem + end) && !stem.empty()) {
    stem.pop_back();
    // Never half a character outside the basic plane.
    if (!stem.empty() && stem.back() >= 0xD800 && stem.back() <= 0xDBFF) stem.pop_back();
  }
  return stem + end;
}

std::u16string keptCountText(long count) { return lastCharacters(u"    " + decimalText(count), 4); }

}  // namespace harvalo
