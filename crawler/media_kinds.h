// Which links are video and image files: one table of suffixes, and the two ways a link is held
// against it.
//  - The classic kinds are always media. A link is one when it ends exactly, case-sensitively, in
//    its suffix: ".JPG" and "clip.mpg?x=1" are no media links (they are page addresses).
//  - Today's kinds count only when the user chose them in the settings window (settings line 7).
//    Then every suffix of the table, classic ones included, is also held against the link's path
//    (the text before its first "?" or "#") without regard to case: "clip.MP4?token=1" is a video.
// A link that is media by the classic rule stays so under the choice, with the same name; the
// choice only adds links. The guide (docs/guide.ja.md) lists this table for the user.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace harvalo {

enum class MediaKind { kVideo, kImage };

struct MediaSuffix {
  std::u16string_view suffix;  // in small letters
  MediaKind kind;
  bool today;  // counts only when the user chose today's kinds
};

inline constexpr std::array<MediaSuffix, 19> kMediaSuffixes = {{
    // The classic kinds. "mpeg" and "jpeg" carry no dot, ".rm" is two letters.
    {u".wmv", MediaKind::kVideo, false},
    {u".mpg", MediaKind::kVideo, false},
    {u"mpeg", MediaKind::kVideo, false},
    {u".asf", MediaKind::kVideo, false},
    {u".rm", MediaKind::kVideo, false},
    {u".avi", MediaKind::kVideo, false},
    {u".mov", MediaKind::kVideo, false},
    {u".png", MediaKind::kImage, false},
    {u".jpg", MediaKind::kImage, false},
    {u"jpeg", MediaKind::kImage, false},
    // Today's kinds.
    {u".mp4", MediaKind::kVideo, true},
    {u".m4v", MediaKind::kVideo, true},
    {u".webm", MediaKind::kVideo, true},
    {u".mkv", MediaKind::kVideo, true},
    {u".ogv", MediaKind::kVideo, true},
    {u".webp", MediaKind::kImage, true},
    {u".avif", MediaKind::kImage, true},
    {u".bmp", MediaKind::kImage, true},
    {u".jfif", MediaKind::kImage, true},
}};

struct MediaMatch {
  MediaKind kind;
  // True when the link is media only by its path (today's kinds chosen): its file is named from
  // the path, ending in `suffix`.
  bool byPath;
  std::u16string_view suffix;
};

// What kind of media file `link` is, or nothing for any other link.
std::optional<MediaMatch> mediaKindOf(std::u16string_view link, bool todaysKinds);

// The link up to its first "?" or "#": what names the file on the server.
std::u16string_view linkPath(std::u16string_view link);

// The text a media link's file is named from: the link itself, or for a link that is media only
// by its path, the path with its suffix written in small letters ("…/clip.MP4?x=1" gives
// "…/clip.mp4").
std::u16string nameSourceOf(std::u16string_view link, bool todaysKinds);

}  // namespace harvalo
