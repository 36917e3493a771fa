// Compressed bodies for the tests, as the tests' server sends them (http_test_server.py): its
// pattern, and gzip, zlib-wrapped and raw deflate streams made with zlib.
#pragma once

#include <zlib.h>

#include <string>
#include <string_view>

namespace harvalo::testing {

// "harvalo " again and again, cut to `size` bytes.
inline std::string compressionPattern(size_t size) {
  std::string body;
  while (body.size() < size) body += "harvalo ";
  body.resize(size);
  return body;
}

// `body` in a content coding: "gzip", "deflate" (a zlib stream) or "raw-deflate".
inline std::string compressedAs(std::string_view body, std::string_view coding) {
  const int windowBits = coding == "gzip" ? 31 : coding == "raw-deflate" ? -15 : 15;
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, static_cast<uLong>(body.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  z.avail_in = static_cast<uInt>(body.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

}  // namespace harvalo::testing
