// Bodies for the tests that look like the files they are named as: a body that starts as a file of
// a kind of media_kinds.h (the first way its table gives), so that it is kept with today's kinds
// chosen too.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "media_kinds.h"

namespace harvalo::testing {

// `size` bytes of `fill` that start as a file of the kind of `suffix` (".jpg", "mpeg", ".webp" …),
// with a zero byte after the signature as every real file of these kinds has, so that they never
// read as text.
inline std::string mediaBody(std::u16string_view suffix, size_t size, char fill) {
  for (const MediaSignature& s : kMediaSignatures) {
    if (s.suffix != suffix) continue;
    std::string body(size, fill);
    size_t end = 0;
    for (const BytesAt& b : {s.first, s.second}) {
      if (b.bytes.empty()) continue;
      if (b.at + b.bytes.size() > size) throw std::invalid_argument("a media body too short for its signature");
      body.replace(b.at, b.bytes.size(), b.bytes);
      end = std::max(end, b.at + b.bytes.size());
    }
    if (end < size) body[end] = '\0';
    return body;
  }
  throw std::invalid_argument("no kind has that suffix");
}

}  // namespace harvalo::testing
