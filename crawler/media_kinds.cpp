// Video and image links (see media_kinds.h).
#include "media_kinds.h"

#include "text.h"

namespace harvalo {

std::u16string_view linkPath(std::u16string_view link) { return link.substr(0, link.find_first_of(u"?#")); }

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
