// The decoding of a compressed answer (Content-Encoding gzip or deflate) through zlib, the same on
// every platform and for every HTTP client: the clients pass the bytes on as they came, and the
// common part (http_client.cpp) decodes them in bounded pieces, so that a small answer that
// expands to gigabytes is never held whole and is cut where its receiver stops it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace harvalo {

// The content codings the crawl asks for and decodes; "br" and every other is decoded nowhere.
inline constexpr const char* kAcceptedEncodings = "gzip, deflate";

class ContentDecoder {
 public:
  enum class Coding { kGzip, kDeflate };
  // The coding a Content-Encoding header names, when it is one of those decoded (gzip, x-gzip,
  // deflate, in any case, blanks around it); nothing for none ("identity", absent) or another.
  static std::unique_ptr<ContentDecoder> forHeader(std::string_view contentEncoding);

  explicit ContentDecoder(Coding coding);
  ~ContentDecoder();
  ContentDecoder(const ContentDecoder&) = delete;
  ContentDecoder& operator=(const ContentDecoder&) = delete;

  // Takes more of the compressed body.
  void take(std::string_view compressed);
  // Compressed bytes taken and not yet decoded.
  size_t pending() const { return input_.size() - used_; }
  // Decodes into `out` (appended) at most `most` bytes from what was taken; false when the stream
  // is broken (then it decodes nothing more).
  bool decode(std::string& out, size_t most);
  // Whether the compressed stream has come to its end (a gzip stream's last member, a deflate
  // stream's last block): a body that ends before it is broken.
  bool finished() const { return finished_; }
  bool broken() const { return broken_; }

 private:
  struct Stream;
  Coding coding_;
  std::unique_ptr<Stream> stream_;
  std::string input_;
  size_t used_ = 0;
  bool started_ = false;  // the first bytes have told a deflate stream's format
  bool finished_ = false;
  bool broken_ = false;
};

}  // namespace harvalo
