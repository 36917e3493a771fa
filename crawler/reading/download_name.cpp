// Download names (see download_name.h).
#include "download_name.h"

#include <algorithm>

#include "file.h"
#include "media_kinds.h"
#include "readable_name.h"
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

std::optional<std::u16string> namePrefix(std::u16string_view link, std::u16string_view today, int32_t queueCursor) {
  const size_t shift = schemeShift(link);
  std::u16string dayAndYear = lastCharacters(std::u16string(today), 7);
  std::u16string position = lastCharacters(u"000000" + decimalText(static_cast<long long>(queueCursor) - 1), 6);
  std::u16string hostLetters;
  hostLetters.append(characterAt(link, 8 + shift)).append(characterAt(link, 9 + shift));
  size_t p = 12 + shift;
  while (p < 15 + shift && (characterAt(link, p) == u"/" || characterAt(link, p) == u".")) ++p;
  hostLetters.append(characterAt(link, p));
  return dayAndYear + u"-" + position + u"-" + hostLetters + u"-";
}

std::optional<std::u16string> downloadName(std::u16string_view link, std::u16string_view today, int32_t queueCursor) {
  std::optional<std::u16string> tail = nameTail(link);
  if (!tail) return std::nullopt;
  std::u16string name = *namePrefix(link, today, queueCursor) + *tail;
  if (!isPlainFileName(name)) return std::nullopt;  // it could leave the folder, or is no file name here
  return name;
}

namespace {

// The last segment of a path (escaped), "" for a path that ends in "/".
std::u16string_view lastSegment(std::u16string_view path) {
  const size_t slash = path.rfind(u'/');
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// The escaped path a "url=" parameter of the query names, if any ("/_next/image?url=%2Fa%2Fb.jpg&w=1").
std::optional<std::u16string_view> urlParameter(std::u16string_view link) {
  const size_t question = link.find(u'?');
  if (question == std::u16string_view::npos) return std::nullopt;
  std::u16string_view query = link.substr(question + 1);
  while (!query.empty()) {
    const size_t amp = query.find(u'&');
    const std::u16string_view pair = query.substr(0, amp);
    if (pair.substr(0, 4) == u"url=" && pair.size() > 4) return pair.substr(4);
    if (amp == std::u16string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

// A file named by its first bytes: the last segment of its path, or of the path its "url="
// parameter names, without a suffix of a kind, ending in `kindSuffix`.
std::u16string suffixlessTail(std::u16string_view link, TextEncoding queryEncoding, std::u16string_view kindSuffix) {
  std::u16string segment;
  if (const std::optional<std::u16string_view> named = urlParameter(link)) {
    std::u16string path = decodedNameText(*named, queryEncoding);
    const size_t query = path.find_first_of(u"?#");
    if (query != std::u16string::npos) path.resize(query);
    segment = std::u16string(lastSegment(path));
  }
  if (segment.empty()) segment = decodedNameText(lastSegment(linkPath(link)), TextEncoding::kUtf8);
  for (const MediaSuffix& kind : kMediaSuffixes) {
    if (kind.suffix.front() == u'.' && endsWithIgnoringCase(segment, kind.suffix)) {
      segment.resize(segment.size() - kind.suffix.size());
      break;
    }
  }
  if (segment.empty()) segment = u"index";
  return segment + std::u16string(kindSuffix);
}

}  // namespace

std::optional<std::u16string> readableFileName(std::u16string_view link, TextEncoding queryEncoding,
                                               std::u16string_view kindSuffix, std::u16string_view today,
                                               int32_t queueCursor) {
  std::u16string tail;
  if (!kindSuffix.empty()) {
    tail = suffixlessTail(link, queryEncoding, kindSuffix);
  } else {
    const std::u16string source = nameSourceOf(link, true);
    const std::optional<std::u16string> written = nameTail(source);
    if (!written) return std::nullopt;
    // A tail after the query's "?" was written in the query's encoding, one before it in UTF-8.
    const size_t question = source.find(u'?');
    const bool inQuery = question != std::u16string::npos && source.size() - written->size() > question;
    tail = decodedNameText(*written, inQuery ? queryEncoding : TextEncoding::kUtf8);
  }
  if (tail.empty()) return std::nullopt;
  return fittedName(withAcceptedCharacters(*namePrefix(link, today, queueCursor) + tail));
}

std::optional<std::u16string> mediaFileName(std::u16string_view link, bool todaysKinds, std::u16string_view today,
                                             int32_t queueCursor) {
  // A name too long for a file system is cut to fit, as every name is (it was once fetched and
  // dropped without a word).
  const std::optional<std::u16string> name = downloadName(nameSourceOf(link, todaysKinds), today, queueCursor);
  if (!name) return std::nullopt;
  return fittedName(*name);
}

std::u16string numberedName(std::u16string_view name, int n) {
  std::u16string end = decimalText(n);
  end.insert(end.begin(), u'-');
  return fittedName(name, end);
}

std::u16string keptCountText(long count) { return lastCharacters(u"    " + decimalText(count), 4); }

}  // namespace harvalo
