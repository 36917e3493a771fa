// Decoding compressed answers through zlib (see content_decoding.h).
#include "content_decoding.h"

#include <zlib.h>

#include <algorithm>

namespace harvalo {

struct ContentDecoder::Stream {
  z_stream z{};
  bool open = false;
  ~Stream() {
    if (open) inflateEnd(&z);
  }
};

std::unique_ptr<ContentDecoder> ContentDecoder::forHeader(std::string_view contentEncoding) {
  while (!contentEncoding.empty() && (contentEncoding.front() == ' ' || contentEncoding.front() == '\t')) {
    contentEncoding.remove_prefix(1);
  }
  while (!contentEncoding.empty() && (contentEncoding.back() == ' ' || contentEncoding.back() == '\t')) {
    contentEncoding.remove_suffix(1);
  }
  std::string lower(contentEncoding);
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower == "gzip" || lower == "x-gzip") return std::make_unique<ContentDecoder>(Coding::kGzip);
  if (lower == "deflate") return std::make_unique<ContentDecoder>(Coding::kDeflate);
  return nullptr;
}

ContentDecoder::ContentDecoder(Coding coding) : coding_(coding), stream_(std::make_unique<Stream>()) {}

ContentDecoder::~ContentDecoder() = default;

void ContentDecoder::take(std::string_view compressed) {
  if (broken_ || finished_) return;  // what comes after the end of the stream is no part of the body
  if (used_ > 0 && used_ >= input_.size() / 2) {
    input_.erase(0, used_);
    used_ = 0;
  }
  input_.append(compressed);
}

bool ContentDecoder::decode(std::string& out, size_t most) {
  if (broken_) return false;
  if (!started_) {
    // "deflate" is meant as a zlib stream; some servers send the raw one: its first two bytes tell.
    int windowBits = 15 + 16;
    if (coding_ == Coding::kDeflate) {
      if (pending() < 2) return true;
      const auto b0 = static_cast<unsigned char>(input_[used_]), b1 = static_cast<unsigned char>(input_[used_ + 1]);
      const bool zlibHeader = (b0 & 0x0F) == 8 && ((b0 << 8) | b1) % 31 == 0;
      windowBits = zlibHeader ? 15 : -15;
    }
    if (inflateInit2(&stream_->z, windowBits) != Z_OK) {
      broken_ = true;
      return false;
    }
    stream_->open = true;
    started_ = true;
  }
  z_stream& z = stream_->z;
  size_t produced = 0;
  char buffer[65536];
  while (!finished_ && produced < most && pending() > 0) {
    z.next_in = reinterpret_cast<Bytef*>(&input_[used_]);
    z.avail_in = static_cast<uInt>(std::min<size_t>(pending(), 1u << 20));
    const size_t room = std::min(sizeof buffer, most - produced);
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = static_cast<uInt>(room);
    const uInt before = z.avail_in;
    const int result = inflate(&z, Z_NO_FLUSH);
    used_ += before - z.avail_in;
    const size_t made = room - z.avail_out;
    out.append(buffer, made);
    produced += made;
    if (result == Z_STREAM_END) {
      // A gzip body may hold several members one after another; anything else after the end is not
      // the body's.
      const bool anotherMember = coding_ == Coding::kGzip && pending() >= 2 &&
                                 static_cast<unsigned char>(input_[used_]) == 0x1F &&
                                 static_cast<unsigned char>(input_[used_ + 1]) == 0x8B;
      if (anotherMember && inflateReset(&z) == Z_OK) continue;
      finished_ = true;
      input_.clear();
      used_ = 0;
    } else if (result != Z_OK && result != Z_BUF_ERROR) {
      broken_ = true;
      return false;
    } else if (made == 0 && before == z.avail_in) {
      break;  // it needs more than has come
    }
  }
  return true;
}

}  // namespace harvalo
