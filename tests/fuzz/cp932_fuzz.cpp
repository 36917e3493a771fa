// cp932 conversion of arbitrary bytes and text: one character per decoded unit, encoding never
// fails, a cut never splits a character, and text that survives the trip comes back unchanged.
#include <cstdint>
#include <string>

#include "cp932.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace harvalo;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string text = fromCp932(bytes);
  if (text.size() > bytes.size()) __builtin_trap();
  const std::string encoded = toCp932(text);
  const size_t lost = firstCharacterCp932Loses(text);
  if (lost > text.size()) __builtin_trap();
  if (lost == text.size() && fromCp932(encoded) != text) __builtin_trap();
  for (size_t width : {size_t{0}, size_t{1}, size_t{179}, size / 2}) {
    const std::string cut = toCp932Cut(text, width);
    if (cut.size() > width || encoded.compare(0, cut.size(), cut) != 0) __builtin_trap();
    if (fromCp932(cut).size() > text.size()) __builtin_trap();
  }
  // UTF-16 text read from the input's bytes in pairs.
  std::u16string units;
  for (size_t i = 0; i + 1 < size; i += 2) units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  toCp932(units);
  toUtf8(units);
  return 0;
}
