// Where a media link is fetched from and the name its file is saved under in the download folder:
//   day and year "-" crawl position "-" host letters "-" name tail
// e.g. 23-2004-001234-abc-photo01.jpg for a link whose characters 8, 9 and 12 are a, b, c, saved on
// 23 January 2004 while the queue cursor stood at 1235. Positions count characters from 1, and in
// a link that begins with "https://" from one character later, so that a secure link and its
// "http://" twin give the same name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text_encoding.h"

namespace harvalo {

// The link split at its first "/" from position 8 on (9 on in a secure link): scheme and host, and
// the rest without the "/". Nothing when there is no such "/".
struct LinkParts {
  std::u16string hostPart;
  std::u16string pathPart;
};
std::optional<LinkParts> splitLink(std::u16string_view link);

// The text after the link's last "/", ".", "=" or "?" found looking backward from position L - 5
// down to position 10 (11 in a secure link); nothing when there is none (for example in a link
// shorter than 15, or 16).
std::optional<std::u16string> nameTail(std::u16string_view link);

// The file name for `link`, from today's date ("MM-DD-YYYY") and the queue cursor. Nothing when
// the link gives no name tail, or when the name could leave the download folder or is no plain
// file name on this platform (isPlainFileName: a path separator, a control character; on Windows
// also : * ? " < > | or a trailing dot or space).
std::optional<std::u16string> downloadName(std::u16string_view link, std::u16string_view today, int32_t queueCursor);

// The fields before the name tail, "DD-YYYY-NNNNNN-abc-".
std::optional<std::u16string> namePrefix(std::u16string_view link, std::u16string_view today, int32_t queueCursor);

// With today's kinds chosen, the file name for the media address `link` (its ASCII form) that a
// user can read (readable_name.h): its tail decoded in the encoding it was written in (a tail in
// the path in UTF-8, one in the query in `queryEncoding`), the characters Windows refuses made
// "_", the name cut to fit every file system. A file named by its first bytes (its address names
// no kind) ends in `kindSuffix`, and its tail is the last segment of its path, or of the path its
// "url=" parameter names ("/_next/image?url=%2Fimg%2Fa.jpg&w=640" with PNG bytes gives "a.png");
// `kindSuffix` is empty for every other file. Nothing when the link gives no name tail.
std::optional<std::u16string> readableFileName(std::u16string_view link, TextEncoding queryEncoding,
                                               std::u16string_view kindSuffix, std::u16string_view today,
                                               int32_t queueCursor);

// The file name for a media link as routing chose it: with today's kinds chosen, a link that is
// media only by its path is named from the path with its suffix in small letters, so the name ends
// in that suffix ("…/clip.MP4?token=abc" is named as "…/clip.mp4"); every other link as above,
// cut to fit every file system (fittedName) when it is too long.
std::optional<std::u16string> mediaFileName(std::u16string_view link, bool todaysKinds, std::u16string_view today,
                                             int32_t queueCursor);

// The name a download takes when `name` is taken in the download folder: `n` (2, 3, …) put with a
// "-" before the name's suffix, its last "." and the letters and digits after it ("…-old.jpg" gives
// "…-old-2.jpg"), or at the end of a name without one. A name that would then be too long for a
// file system (more than 255 bytes of UTF-8, the same limit on every platform so that both keep
// the same names) loses characters just before the "-", as few as it must.
std::u16string numberedName(std::u16string_view name, int n);

// `count` right-aligned in four places: "   7"; a longer number shows its last four digits.
std::u16string keptCountText(long count);

}  // namespace harvalo
