// Video and image links (see media_kinds.h).
#include "media_kinds.h"

#include "text.h"

namespace harvalo {

std::u16string_view linkPath(std::u16string_view link) { return link.substr(0, link.find_first_of(u"?#")); }

std::optional<MediaMatch> mediaKindOf(std::u16string_view link, bool todaysKinds) {
  // The classic rule comes first and looks at the whole link, query included: "clip.mp4?x=a.jpg"
  // is an image by ".jpg", even with today's kinds chosen.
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

bool readsAsText(std::string_view head) {
  for (char c : head) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control bytes; as
    // unsigned they count as text.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && (byte < '\t' || byte > '\r')) || byte == 0x7F) return false;
  }
  return true;
}

bool startsAsItsKind(std::u16string_view suffix, std::string_view head) {
  if (readsAsText(head)) return false;
  auto holds = [head](const BytesAt& b) {
    // The length is tested before substr, which throws when its start lies past the end; a head
    // too short for the row does not match.
    return b.bytes.empty() || (head.size() >= b.at + b.bytes.size() && head.substr(b.at, b.bytes.size()) == b.bytes);
  };
  for (const MediaSignature& s : kMediaSignatures) {
    if (s.suffix == suffix && holds(s.first) && holds(s.second)) return true;
  }
  return false;
}

std::u16string nameSourceOf(std::u16string_view link, bool todaysKinds) {
  const std::optional<MediaMatch> match = mediaKindOf(link, todaysKinds);
  // A classic match keeps the whole link, query included, as the name's source.
  if (!match || !match->byPath) return std::u16string(link);
  const std::u16string_view path = linkPath(link);
  return std::u16string(path.substr(0, path.size() - match->suffix.size())) + std::u16string(match->suffix);
}

}  // namespace harvalo
