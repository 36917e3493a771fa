// LeadingNumber (see leading_number.h).
#include "leading_number.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

namespace harvalo {
namespace {

// The value of an optional sign, digits with at most one point, and an optional exponent. A value
// too large for a double is infinite and one too small is zero, with its sign.
double numberValue(const std::string& number) {
  const bool negative = !number.empty() && number[0] == '-';
  const size_t first = (!number.empty() && (number[0] == '-' || number[0] == '+')) ? 1 : 0;
  double value = 0.0;
  // from_chars takes a "-" but not a "+", and no sign at all when told the sign apart.
  const char* begin = number.data() + first;
  const char* end = number.data() + number.size();
  const std::from_chars_result read = std::from_chars(begin, end, value, std::chars_format::general);
  if (read.ec == std::errc::result_out_of_range) {
    // Out of range: the place of the first non-zero digit, plus the exponent, says which way.
    const size_t mark = number.find('e');
    const std::string mantissa = number.substr(first, mark == std::string::npos ? std::string::npos : mark - first);
    long long exponent = 0;
    if (mark != std::string::npos) {
      const bool down = number[mark + 1] == '-';
      for (size_t i = mark + 1; i < number.size(); ++i) {
        if (number[i] >= '0' && number[i] <= '9' && exponent < 1'000'000'000) exponent = exponent * 10 + (number[i] - '0');
      }
      if (down) exponent = -exponent;
    }
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    const size_t nonZero = mantissa.find_first_not_of("0.");
    const long long place = nonZero < point ? static_cast<long long>(point - nonZero)
                                            : -static_cast<long long>(nonZero - point - 1);
    value = place + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

template <typename Char>
double leadingNumberOf(std::basic_string_view<Char> text) {
  // Collect the characters of the number with the blanks left out, then let from_chars read them:
  // it reads "." as the decimal point whatever the process's locale (strtod would follow it, and
  // under a decimal-comma locale stop at the point).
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
  return numberValue(number);
}

}  // namespace

double LeadingNumber(std::u16string_view text) { return leadingNumberOf(text); }
double LeadingNumber(std::string_view bytes) { return leadingNumberOf(bytes); }

}  // namespace harvalo
