// An address as the value of a query parameter ("/_/redirect?to=…" of the tests' server):
// everything but letters, digits and ".-_" percent-encoded.
#pragma once

#include <string>

namespace harvalo::testing {

inline std::string queryValue(const std::string& text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string value;
  for (char letter : text) {
    const auto c = static_cast<unsigned char>(letter);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '-' || c == '_') {
      value += letter;
    } else {
      value += {'%', kHex[c >> 4], kHex[c & 15u]};
    }
  }
  return value;
}

}  // namespace harvalo::testing
