// Which links are video and image files: one table of suffixes, and the two ways a link is held
// against it.
//  - The classic kinds are always media. A link is one when it ends exactly, case-sensitively, in
//    its suffix: ".JPG" and "clip.mpg?x=1" are no media links (they are page addresses).
//  - Today's kinds count only when the user chose them in the settings window (settings line 7).
//    Then every suffix of the table, classic ones included, is also held against the link's path
//    (the text before its first "?" or "#") without regard to case: "clip.MP4?token=1" is a video.
// A link that is media by the classic rule stays so under the choice, with the same name; the
// choice only adds links. The guide (docs/guide.ja.md) lists this table for the user.
//
// Beside it, the table of what the first bytes of a file of each kind are. With today's kinds
// chosen, a downloaded body that does not start so (an error or login page sent with 200, a
// placeholder) is not kept; nor is one whose first bytes read as text, HTML included.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace harvalo {

using namespace std::string_view_literals;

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

// Some bytes at an offset of a file.
struct BytesAt {
  size_t at = 0;
  std::string_view bytes;  // empty: nothing
};

// A way a file of the kind of `suffix` starts: `first`, and `second` too when it holds bytes. A
// kind may start in several ways, one row each.
struct MediaSignature {
  std::u16string_view suffix;
  BytesAt first;
  BytesAt second;
};

// The ISO media file family (MP4, M4V, AVIF) starts with its `ftyp` box; a QuickTime movie may
// start with another atom, and so may old MP4 files written by QuickTime tools. Text is told apart
// by readsAsText, not here: "BM", "OggS" or ".RMF" at the start of a text is no file.
inline constexpr MediaSignature kMediaSignatures[] = {
    // JPEG: a start-of-image marker and the first marker after it.
    {u".jpg", {0, "\xFF\xD8\xFF"sv}, {}},
    {u"jpeg", {0, "\xFF\xD8\xFF"sv}, {}},
    {u".jfif", {0, "\xFF\xD8\xFF"sv}, {}},
    {u".png", {0, "\x89PNG\r\n\x1A\n"sv}, {}},
    {u".webp", {0, "RIFF"sv}, {8, "WEBP"sv}},
    {u".avif", {4, "ftyp"sv}, {}},
    {u".bmp", {0, "BM"sv}, {}},
    {u".mp4", {4, "ftyp"sv}, {}},
    {u".mp4", {4, "moov"sv}, {}},
    {u".mp4", {4, "mdat"sv}, {}},
    {u".mp4", {4, "free"sv}, {}},
    {u".m4v", {4, "ftyp"sv}, {}},
    {u".m4v", {4, "moov"sv}, {}},
    {u".m4v", {4, "mdat"sv}, {}},
    {u".m4v", {4, "free"sv}, {}},
    {u".mov", {4, "ftyp"sv}, {}},
    {u".mov", {4, "moov"sv}, {}},
    {u".mov", {4, "mdat"sv}, {}},
    {u".mov", {4, "free"sv}, {}},
    {u".mov", {4, "skip"sv}, {}},
    {u".mov", {4, "wide"sv}, {}},
    {u".mov", {4, "pnot"sv}, {}},
    // Matroska and WebM: the EBML header.
    {u".webm", {0, "\x1A\x45\xDF\xA3"sv}, {}},
    {u".mkv", {0, "\x1A\x45\xDF\xA3"sv}, {}},
    {u".ogv", {0, "OggS"sv}, {}},
    {u".avi", {0, "RIFF"sv}, {8, "AVI "sv}},
    // ASF (WMV): the first half of the header object's GUID, the half that tells it from others.
    {u".wmv", {0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"sv}, {}},
    {u".asf", {0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"sv}, {}},
    // MPEG: a program stream's pack header, or a video elementary stream's sequence header.
    {u".mpg", {0, "\x00\x00\x01\xBA"sv}, {}},
    {u".mpg", {0, "\x00\x00\x01\xB3"sv}, {}},
    {u"mpeg", {0, "\x00\x00\x01\xBA"sv}, {}},
    {u"mpeg", {0, "\x00\x00\x01\xB3"sv}, {}},
    {u".rm", {0, ".RMF"sv}, {}},
};

// The bytes of a body that decide whether it is of its kind: its first ones, up to this many.
inline constexpr size_t kMediaHeadBytes = 512;

// Whether a body that starts with `head` (its first kMediaHeadBytes bytes, or all of a shorter
// body) is a file of the kind of `suffix` (a suffix of kMediaSuffixes): it starts as one row of
// kMediaSignatures for the suffix says, and does not read as text.
bool startsAsItsKind(std::u16string_view suffix, std::string_view head);

// Whether `head` reads as text: no control byte but tab, line feed, vertical tab, form feed and
// carriage return (so HTML, with blanks before it or not, and plain text; an empty body too).
bool readsAsText(std::string_view head);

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

// Suffixes that name a file of no kind kept (pages, scripts, stylesheets, other pictures, sound,
// fonts, archives …): an address whose path ends in one of them (in any case) names a kind, just
// not one the crawl keeps.
bool namesAnotherKind(std::u16string_view link);

// With today's kinds chosen: whether the path of `link` names no kind at all ("/media/12345",
// "/img?id=7", "/_next/image?url=…"): neither a kind of kMediaSuffixes nor another kind. A value
// that stands where only a picture or a video can stand is then fetched all the same, and the
// file's first bytes decide (kindOfHead).
bool namesNoKind(std::u16string_view link);

// The kind and suffix of a file told by its first bytes alone, by kMediaSignatures (the first row
// that holds; an ISO media file by the brand of its ftyp box: AVIF a picture, QuickTime ".mov",
// M4V ".m4v", else ".mp4"; Matroska by its doctype: WebM ".webm", else ".mkv"); nothing for text or
// any other bytes.
struct HeadKind {
  MediaKind kind;
  std::u16string_view suffix;  // with its dot: ".jpg", ".png", ".mp4" …
};
std::optional<HeadKind> kindOfHead(std::string_view head);

// A streamed video (HTTP Live Streaming, stream_fetch.h), with today's kinds: an address whose
// path ends in ".m3u8" (any case), or one a page gives the type of a playlist
// (application/x-mpegURL, application/vnd.apple.mpegurl; parameters and case aside). A link that
// ends in ".ts" is no media by its suffix: it is as often a script.
bool namesAStream(std::u16string_view link);
bool isStreamType(std::u16string_view type);
// The suffix of the one file a stream's segments make, by its first bytes: ".ts" for MPEG-TS (the
// sync byte 0x47 every 188 bytes, as far as `head` goes, at least twice), ".mp4" for fragmented
// MP4 (an ISO box: ftyp, styp, moof, moov, sidx); nothing for any other bytes.
std::optional<std::u16string_view> streamSuffixOf(std::string_view head);

// Whether a Content-Type may be that of a file named by its first bytes: an image or video type,
// or application/octet-stream (parameters and case aside).
bool mayBeMediaType(std::string_view contentType);

// The text a media link's file is named from: the link itself, or for a link that is media only
// by its path, the path with its suffix written in small letters ("…/clip.MP4?x=1" gives
// "…/clip.mp4").
std::u16string nameSourceOf(std::u16string_view link, bool todaysKinds);

}  // namespace harvalo
