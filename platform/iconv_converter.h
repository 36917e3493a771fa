// One iconv conversion descriptor, for the iconv side of the text conversions (cp932_iconv.cpp,
// text_encoding_iconv.cpp): what cannot be converted is left to the caller to replace.
#pragma once

#include <cerrno>
#include <iconv.h>
#include <stdexcept>
#include <string>

namespace harvalo {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
inline constexpr const char* kIconvUtf16 = "UTF-16BE";
#else
inline constexpr const char* kIconvUtf16 = "UTF-16LE";
#endif

class IconvConverter {
 public:
  // Throws when iconv has no such conversion.
  IconvConverter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
  }
  ~IconvConverter() { iconv_close(cd_); }
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  // Converts `in`, appending to `out`, from the initial state. On a sequence that cannot be
  // converted (or an incomplete one at the end), `onError` is given where it stands, how many input
  // bytes remain and `out`, and returns how many input bytes to skip after appending its
  // replacement; a stateful encoding has been brought back to its initial state in `out` first, so
  // that the replacement stands in plain ASCII. The initial state is written at the end too.
  template <typename OnError>
  void run(const char* in, size_t inLeft, std::string& out, OnError onError) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    auto* input = const_cast<char*>(in);
    while (inLeft > 0) {
      char buffer[4096];
      char* output = buffer;
      size_t outLeft = sizeof buffer;
      const size_t result = iconv(cd_, &input, &inLeft, &output, &outLeft);
      const int error = errno;
      out.append(buffer, static_cast<size_t>(output - buffer));
      if (result != static_cast<size_t>(-1) || error == E2BIG) continue;
      resetInto(out);
      const size_t skip = onError(input, inLeft, out);
      input += skip;
      inLeft -= skip;
    }
    resetInto(out);
  }

 private:
  // Writes what brings the output back to its initial state (nothing for a stateless encoding).
  void resetInto(std::string& out) {
    char buffer[64];
    char* output = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd_, nullptr, nullptr, &output, &outLeft);
    out.append(buffer, static_cast<size_t>(output - buffer));
  }

  iconv_t cd_;
};

}  // namespace harvalo
