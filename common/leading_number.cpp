// LeadingNumber (see leading_number.h).
#include "leading_number.h"

#include <cstdlib>
#include <string>

namespace harvalo {
namespace {

template <typename Char>
double leadingNumberOf(std::basic_string_view<Char> text) {
  // Collect the characters of the number with the blanks left out, then let strtod read them.
  std::string number;
  bool sawDigit = false;
  bool sawPoint = false;
  enum { kStart, kMantissa, kExponentStart, kExponent } state = kStart;
  size_t exponentMark = 0;
  for (Char c : text) {
    if (c == ' ' || c == '\t' || c == '\n') continue;
    if (state == kStart && (c == '+' || c == '-')) {
      number.push_back(static_cast<char>(c));
      state = kMantissa;
    } else if ((state == kStart || state == kMantissa) && c >= '0' && c <= '9') {
      number.push_back(static_cast<char>(c));
      sawDigit = true;
      state = kMantissa;
    } else if ((state == kStart || state == kMantissa) && c == '.' && !sawPoint) {
      number.push_back('.');
      sawPoint = true;
      state = kMantissa;
    } else if (state == kMantissa && sawDigit && (c == 'e' || c == 'E')) {
      exponentMark = number.size();
      number.push_back('e');
      state = kExponentStart;
    } else if (state == kExponentStart && (c == '+' || c == '-')) {
      number.push_back(static_cast<char>(c));
      state = kExponent;
    } else if ((state == kExponentStart || state == kExponent) && c >= '0' && c <= '9') {
      number.push_back(static_cast<char>(c));
      state = kExponent;
      exponentMark = 0;
    } else {
      break;
    }
  }
  if (!sawDigit) return 0.0;
  // An exponent mark without digits after it is not part of the number.
  if (exponentMark != 0) number.resize(exponentMark);
  return std::strtod(number.c_str(), nullptr);
}

}  // namespace

double LeadingNumber(std::u16string_view text) { return leadingNumberOf(text); }
double LeadingNumber(std::string_view bytes) { return leadingNumberOf(bytes); }

}  // namespace harvalo
