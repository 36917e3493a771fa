// Where a finished download is kept (see download_place.h).
#include "download_place.h"

#include <vector>

#include "cp932.h"
#include "download_name.h"
#include "failure.h"
#include "file.h"

namespace harvalo {

// Finds a finished download its name by trying the plain name, then numbered ones, with a rename
// that never replaces. When a name is taken, both files are compared, first by length and then in
// 64 KiB pieces. Equal bytes end the search with the part file left in place.
bool holdsSameBytes(const std::string& path, const std::string& other, int64_t length) {
  try {
    File there, ours;
    there.open(path, File::Mode::kReadPlainFile);
    if (there.identity().length != length) return false;
    ours.open(other, File::Mode::kRead);
    std::vector<char> a(size_t{1} << 16), b(a.size());
    for (int64_t offset = 0; offset < length;) {
      const size_t n = there.readAt(offset, a.data(), a.size());
      // A read of nothing before `length` counts as a difference, so a file that shrinks meanwhile
      // cannot keep the loop going.
      if (n == 0 || ours.readAt(offset, b.data(), n) != n || !std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin())) {
        return false;
      }
      offset += static_cast<int64_t>(n);
    }
    return true;
  } catch (const Failure&) {
    return false;
  }
}

PlacedDownload placeDownload(const std::string& partPath, int64_t length, const std::string& folder,
                             const std::u16string& name) {
  for (int n = 1; n <= kMostNumberedNames; ++n) {
    const std::string path = folder + toUtf8(n == 1 ? name : numberedName(name, n));
    try {
      renameToNewName(partPath, path);
      return {path, true};
    } catch (const Failure& failure) {
      // Only a taken name leads to the next number.
      if (failure.code() != kFileAlreadyExists) throw;
    }
    if (holdsSameBytes(path, partPath, length)) return {path, false};
  }
  throw Failure(kBadFileNameOrNumber, "every numbered name of " + toUtf8(name) + " is taken in " + folder, folder);
}

}  // namespace harvalo
