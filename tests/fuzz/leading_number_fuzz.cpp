// The leading number of arbitrary text: no crash, and the byte and the UTF-16 readers agree on
// every text of single-byte characters.
#include <cstdint>
#include <cmath>
#include <string>

#include "leading_number.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace harvalo;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::u16string widened;
  std::string narrowed;
  for (size_t i = 0; i < size; ++i) {
    const bool ascii = data[i] < 0x80;
    widened += ascii ? static_cast<char16_t>(data[i]) : u'?';
    narrowed += ascii ? static_cast<char>(data[i]) : '?';
  }
  const double a = LeadingNumber(std::string_view(narrowed));
  const double b = LeadingNumber(std::u16string_view(widened));
  if (!(a == b || (std::isnan(a) && std::isnan(b)))) __builtin_trap();
  LeadingNumber(bytes);
  return 0;
}
