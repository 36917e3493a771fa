// Line-oriented cp932 text files (see text_file.h).
#include "text_file.h"

#include "cp932.h"
#include "failure.h"
#include "formats.h"

namespace harvalo {

LineReader::LineReader(const std::string& path) { file_.open(path, File::Mode::kRead); }

// Drops the bytes already handed out and appends the next block behind the unread ones. Only a
// read of 0 bytes counts as the end, not a short one, and atEnd_ then keeps later calls from
// reading again.
bool LineReader::fill() {
  if (atEnd_) return false;
  buffer_.erase(0, position_);
  position_ = 0;
  const size_t kBlock = 65536;
  size_t old = buffer_.size();
  buffer_.resize(old + kBlock);
  size_t n = file_.readAt(offset_, &buffer_[old], kBlock);
  buffer_.resize(old + n);
  offset_ += static_cast<int64_t>(n);
  if (n == 0) atEnd_ = true;
  return n > 0;
}

bool LineReader::next(std::string& line) {
  line.clear();
  for (;;) {
    // The line feed is skipped on the following call, because a CR may be the last byte of one
    // block and its LF the first of the next. When nothing follows the CR, no empty last line is
    // reported.
    if (skipLineFeed_) {
      if (position_ >= buffer_.size() && !fill()) return false;
      if (buffer_[position_] == '\n') ++position_;
      skipLineFeed_ = false;
    }
    size_t cr = buffer_.find('\r', position_);
    if (cr != std::string::npos) {
      line.append(buffer_, position_, cr - position_);
      position_ = cr + 1;
      skipLineFeed_ = true;
      return true;
    }
    // The unfinished part moves into `line` before the refill, so a line may span several blocks
    // while the buffer stays at about one.
    line.append(buffer_, position_, std::string::npos);
    position_ = buffer_.size();
    if (!fill()) return !line.empty();
  }
}

bool LineSplitter::next(std::string_view& line) {
  if (position_ >= bytes_.size()) return false;
  size_t cr = bytes_.find('\r', position_);
  if (cr == std::string_view::npos) {
    line = bytes_.substr(position_);
    position_ = bytes_.size();
    return true;
  }
  line = bytes_.substr(position_, cr - position_);
  position_ = cr + 1;
  // The bytes are all at hand, so the line feed is skipped at once. "a\r\r\nb" gives "a", an empty
  // line and "b".
  if (position_ < bytes_.size() && bytes_[position_] == '\n') ++position_;
  return true;
}

std::vector<std::string> splitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  LineSplitter splitter(bytes);
  // Each view is copied into a string, so the result may outlive `bytes`.
  for (std::string_view line; splitter.next(line);) lines.emplace_back(line);
  return lines;
}

std::vector<std::u16string> readFirstLines(const std::string& path, size_t count) {
  LineReader reader(path);
  std::vector<std::u16string> lines;
  std::string line;
  while (lines.size() < count) {
    if (!reader.next(line)) throw Failure(kInputPastEnd, "read line " + std::to_string(lines.size() + 1) + " of " + path, path);
    lines.push_back(fromCp932(line));
  }
  return lines;
}

void writeLines(const std::string& path, const std::vector<std::u16string>& lines) {
  std::string bytes;
  for (const auto& line : lines) {
    bytes += toCp932(line);
    bytes += kLineEnd;
  }
  // All lines are encoded before the file is touched.
  replaceFileAtomically(path, bytes);
}

bool isMissingOrEmpty(const std::string& path) {
  int64_t length = fileLength(path);
  // A negative length leads on to the creating open below; a file that has a length is never
  // opened here.
  if (length >= 0) return length == 0;
  File file;
  file.open(path, File::Mode::kReadWriteCreate);
  return true;
}

}  // namespace harvalo
