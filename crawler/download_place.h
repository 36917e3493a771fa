// Where a finished download is kept in the download folder. A download never replaces or removes a
// file it did not write: when its name is taken, it takes the first free numbered name
// (numberedName: "…-old-2.jpg", "…-old-3.jpg" …), unless the name, or a numbered name before the
// first free one, holds exactly its bytes: then that file is the download (a link met again, the
// same file fetched again on another run), and nothing is written. The part file takes its name by
// a rename that never replaces, so a file that appears under that name meanwhile is kept as well.
#pragma once

#include <cstdint>
#include <string>

namespace harvalo {

struct PlacedDownload {
  std::string path;   // the file that holds the download's bytes
  bool written;       // the part file took that name; false: that file was there with the bytes
};

// Numbered names tried before a download gives up (kBadFileNameOrNumber).
inline constexpr int kMostNumberedNames = 9999;

// Gives the complete and closed part file `partPath` of `length` bytes its place in `folder`
// (which ends in a separator) under `name` or a numbered name. When an existing file already holds
// its bytes, the part file stays where it is, for the caller to remove. A failure of the file
// system throws (see file.h).
PlacedDownload placeDownload(const std::string& partPath, int64_t length, const std::string& folder,
                             const std::u16string& name);

// Whether `path` is a plain file of `length` bytes that holds the same bytes as the file `other`
// (of that length). Anything else at `path` (a folder, a link, a file that cannot be read) is not.
bool holdsSameBytes(const std::string& path, const std::string& other, int64_t length);

}  // namespace harvalo
