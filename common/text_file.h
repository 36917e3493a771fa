// The text files of the program folder: cp932 bytes, every line ending in CR LF. A reader ends a
// line at a carriage return and skips one line feed right after it; a line feed on its own is part
// of the line. Bytes after the last CR form a last line; a file ending in CR LF has no empty line
// after it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "file.h"

namespace harvalo {

// Reads the lines of a file one by one, as cp932 bytes (without the CR LF), in 64 KiB blocks.
class LineReader {
 public:
  // Opens the file; a missing file throws Failure(kFileNotFound).
  explicit LineReader(const std::string& path);
  // The next line's bytes; false at the end of the file.
  bool next(std::string& line);

 private:
  bool fill();

  File file_;
  std::string buffer_;
  size_t position_ = 0;
  int64_t offset_ = 0;
  bool atEnd_ = false;
  bool skipLineFeed_ = false;
};

// The lines of bytes held whole, by the rule above, one after the other and without copying.
class LineSplitter {
 public:
  explicit LineSplitter(std::string_view bytes) : bytes_(bytes) {}
  // The next line (valid as long as the bytes are); false after the last.
  bool next(std::string_view& line);

 private:
  std::string_view bytes_;
  size_t position_ = 0;
};

// Splits whole file contents into lines by the rule above.
std::vector<std::string> splitLines(std::string_view bytes);

// The first `count` lines of a file, decoded from cp932, untrimmed. Throws Failure(kFileNotFound)
// when the file cannot be opened and Failure(kInputPastEnd) when it holds fewer lines.
std::vector<std::u16string> readFirstLines(const std::string& path, size_t count);

// Replaces the file with the lines, each encoded to cp932 ("?" for what cp932 cannot hold) and
// followed by CR LF. The old contents stay whole until the new ones are complete on disk.
void writeLines(const std::string& path, const std::vector<std::u16string>& lines);

// True when the file does not exist or has length 0. Creates the file, empty, when it does not
// exist (so a missing file exists, empty, afterwards). Throws when it cannot be created.
bool isMissingOrEmpty(const std::string& path);

}  // namespace harvalo
