// File operations that are the same on every platform (see file.h); the platform's own parts are
// in file_posix.cpp and file_win32.cpp.
#include "file.h"

#include "failure.h"

namespace harvalo {

File::File(File&& other) noexcept : fd_(other.fd_), appendOffset_(other.appendOffset_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    appendOffset_ = other.appendOffset_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

File::~File() { close(); }

void File::append(std::string_view bytes) {
  writeAt(appendOffset_, bytes.data(), bytes.size());
  appendOffset_ += static_cast<int64_t>(bytes.size());
}

std::string readWholeFile(const std::string& path) {
  File file;
  file.open(path, File::Mode::kRead);
  std::string bytes;
  char buffer[65536];
  int64_t offset = 0;
  for (;;) {
    size_t n = file.readAt(offset, buffer, sizeof buffer);
    if (n == 0) break;
    bytes.append(buffer, n);
    offset += static_cast<int64_t>(n);
  }
  return bytes;
}

namespace {

// Runs `write`, which makes the temporary file `temporary`; when it fails the temporary file, of
// no use once it cannot take its name, is removed and the failure thrown on.
template <typename Write>
void removingOnFailure(const std::string& temporary, Write&& write) {
  try {
    write();
  } catch (const Failure&) {
    try {
      removeFile(temporary);
    } catch (const Failure&) {
    }
    throw;
  }
}

}  // namespace

void commitFile(const std::string& from, const std::string& to) {
  removingOnFailure(from, [&] {
    {
      File file;
      file.open(from, File::Mode::kReadWriteCreate);
      file.sync();
    }
    renameFile(from, to);
  });
}

void replaceFileAtomically(const std::string& path, std::string_view bytes, bool flush) {
  const std::string temporary = path + ".new";
  removingOnFailure(temporary, [&] {
    {
      File file;
      file.open(temporary, File::Mode::kWriteTruncate);
      file.append(bytes);
      if (flush) file.sync();
    }
    renameFile(temporary, path);
  });
}

void overwriteFile(const std::string& path, std::string_view head, std::string_view tail) {
  File file;
  file.open(path, File::Mode::kReadWriteCreate);
  file.writeAt(0, head.data(), head.size());
  file.writeAt(static_cast<int64_t>(head.size()), tail.data(), tail.size());
  file.truncate(static_cast<int64_t>(head.size() + tail.size()));
}

}  // namespace harvalo
