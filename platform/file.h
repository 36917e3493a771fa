// Plain file access for the data files: a file descriptor with positioned reads and writes, and
// whole-file replacement that never leaves a half-written file behind. Every failure throws a
// Failure with the failure code of the system error (see failure.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace harvalo {

class File {
 public:
  enum class Mode {
    kRead,             // the file must exist
    kReadWriteCreate,  // created empty when it does not exist
    kWriteTruncate,    // created, or cut to length 0
    kCreateNew,        // created for writing; fails with kFileAlreadyExists when anything has the
                       // name already, a link included, which is never followed
    kReadPlainFile,    // an existing plain file, for reading, never through a link and never waiting
                       // for a writer (a FIFO); anything else fails with kBadFileNameOrNumber
  };

  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  ~File();

  void open(const std::string& path, Mode mode);
  bool isOpen() const { return fd_ >= 0; }
  void close();
  const std::string& path() const { return path_; }

  // Which file this is (device and inode) and its length, from one status call.
  struct Identity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t length = 0;
    bool sameFile(const Identity& other) const { return device == other.device && inode == other.inode; }
  };
  Identity identity() const;
  // Reads up to `length` bytes at `offset`; returns how many were read (fewer only at the end).
  size_t readAt(int64_t offset, void* buffer, size_t length) const;
  // Writes all `length` bytes at `offset`.
  void writeAt(int64_t offset, const void* buffer, size_t length);
  // Writes all bytes at the current end of what this object has written (for sequential writers).
  void append(std::string_view bytes);
  void truncate(int64_t length);
  void sync();

 private:
  int fd_ = -1;
  int64_t appendOffset_ = 0;
  std::string path_;
};

// The whole contents of a file. Throws kFileNotFound when it does not exist.
std::string readWholeFile(const std::string& path);

// Replaces the file at `path` by `bytes`: writes a temporary file beside it, flushes it to disk and
// renames it over the old one, so that a crash leaves either the old or the new contents. Without
// `flush`, the contents are not forced to disk first: a killed program still leaves the old or the
// new contents, a power failure may leave neither.
void replaceFileAtomically(const std::string& path, std::string_view bytes, bool flush = true);

// Writes `head` then `tail` over the file at `path` in place (created when missing) and cuts it to
// their length. Cheaper than a replacement for a file rewritten very often whose contents matter
// only until the next rewrite; a crash in the middle may leave it mixed.
void overwriteFile(const std::string& path, std::string_view head, std::string_view tail);

// Renames `from` over `to` (atomic on one file system), after flushing `from` to disk. When that
// fails, `from` is removed and the failure thrown; `to` is left as it was.
void commitFile(const std::string& from, const std::string& to);

// Renames `from` to `to`, replacing a file of that name.
void renameFile(const std::string& from, const std::string& to);

// Gives the file `from` the name `to` only when nothing (a file, a folder, a link) has that name:
// fails with kFileAlreadyExists when something has, leaving both as they were, even when it
// appears at the same moment.
void renameToNewName(const std::string& from, const std::string& to);

bool fileExists(const std::string& path);
// The names of the entries of a folder (files, folders and links, without "." and ".."), in no
// particular order; none when the folder cannot be read.
std::vector<std::string> folderEntries(const std::string& folder);
// Whether `name` can be the name of a file of its own in a folder: no folder separator, no control
// character (00 to 1F, 7F); on Windows also none of : * ? " < > | (":" would write into a stream of
// another file) and no trailing dot or space.
bool isPlainFileName(std::u16string_view name);
// Whether `name` is no longer than the file system takes for one name: 255 bytes of UTF-8 here,
// 255 UTF-16 units on Windows.
bool fileNameFits(std::u16string_view name);

// Whether `path` names a place independent of the current folder: "/…" here; "X:\…", "X:/…" or
// "\\server\…" on Windows.
bool isAbsolutePath(const std::string& path);
// The length of the file in bytes, or -1 when it does not exist.
int64_t fileLength(const std::string& path);
// Removes a file; a missing file is no failure.
void removeFile(const std::string& path);

// Whether `path` names a folder that exists.
bool folderExists(const std::string& path);
// The folder that holds `path` ("/a" for "/a/b"; "C:\a" for "C:\a\b"); a root holds itself.
std::string parentFolder(const std::string& path);
// `path` with the platform's separators ("/" written as "\" on Windows) and without separators at
// its end but at a root.
std::string nativeFolderPath(std::string path);

// The program folder joined with a file name, with the platform's separator between them.
std::string joinPath(const std::string& folder, const std::string& name);
// The platform's path separator ('/' here).
char pathSeparator();

// The folder that holds the running executable, without a trailing separator (except at the root).
std::string programFolder();

// `path` independent of the current folder: as it is when it already is, else the current folder
// joined with it.
std::string absolutePath(const std::string& path);

// Makes the folder `path` with every parent that is missing; a folder that is there already is no
// failure. A path that cannot be made a folder throws a Failure (a file in its way, no room, no
// permission).
void makeFolders(const std::string& path);

}  // namespace harvalo
