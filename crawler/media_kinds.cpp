// Video and image links (see media_kinds.h).
#include "media_kinds.h"

namespace harvalo {
namespace {

char16_t smallLetter(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool endsWith(std::u16string_view text, std::u16string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::u16string_view linkPath(std::u16string_view link) { return link.substr(0, link.find_first_of(u"?#")); }

bool endsWithIgnoringCase(std::u16string_view text, std::u16string_view suffix) {
  if (text.size() < suffix.size()) return false;
  const std::u16string_view end = text.substr(text.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (smallLetter(end[i]) != suffix[i]) return false;
  }
  return true;
}

std::optional<MediaMatch> mediaKindOf(std::u16string_view link, bool todaysKinds) {
  for (const MediaSuffix& s : kMediaSuffixes) {
    if (!s.today && endsWith(link, s.suffix)) return MediaMatch{s.kind, false, s.suffix};
  }
  if (!todaysKinds) return std::nullopt;
  const std::u16string_view path = linkPath(link);
  for (const MediaSuffix& s : kMediaSuffixes) {
    if (endsWithIgnoringCase(path, s.suffix)) return MediaMatch{s.kind, true, s.suffix};
  }
  return std::nullopt;
}

std::u16string nameSourceOf(std::u16string_view link, bool todaysKinds) {
  const std::optional<MediaMatch> match = mediaKindOf(link, todaysKinds);
  if (!match || !match->byPath) return std::u16string(link);
  const std::u16string_view path = linkPath(link);
  return std::u16string(path.substr(0, path.size() - match->suffix.size())) + std::u16string(match->suffix);
}

}  // namespace harvalo
