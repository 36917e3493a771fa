// The candidates of a srcset (see srcset.h).
#include "srcset.h"

#include <optional>

namespace harvalo {
namespace {

constexpr size_t kLongestCandidate = size_t{2} << 20;  // units, as browsers take no longer address

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// A non-negative whole number of ASCII digits, or nothing.
std::optional<double> wholeNumber(std::u16string_view text) {
  if (text.empty()) return std::nullopt;
  double value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
  }
  return value;
}

// A number as the standard's "rules for parsing floating-point number values" read it in a
// descriptor ("1.5", "2", ".5", "1e1"), with "." as the decimal point whatever the locale.
std::optional<double> decimalNumber(std::u16string_view text) {
  size_t i = 0;
  double sign = 1;
  if (i < text.size() && text[i] == u'-') sign = -1, ++i;
  double value = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) value = value * 10 + (text[i] - u'0'), digits = true;
  if (i < text.size() && text[i] == u'.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
      value += (text[i] - u'0') * scale;
      scale /= 10;
      digits = true;
    }
  }
  if (!digits) return std::nullopt;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    int exponentSign = 1;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) exponentSign = text[i++] == u'-' ? -1 : 1;
    const std::optional<double> exponent = wholeNumber(text.substr(i));
    if (!exponent) return std::nullopt;
    for (double e = 0; e < *exponent && e < 400; ++e) value = exponentSign > 0 ? value * 10 : value / 10;
    i = text.size();
  }
  if (i != text.size()) return std::nullopt;
  return sign * value;
}

// The candidate of `url` and its descriptors, or nothing when they cannot be read.
std::optional<SrcsetCandidate> candidateOf(std::u16string url, const std::vector<std::u16string>& descriptors) {
  SrcsetCandidate c;
  c.url = std::move(url);
  bool height = false;
  for (const std::u16string& d : descriptors) {
    const char16_t last = d.back();
    const std::u16string_view number = std::u16string_view(d).substr(0, d.size() - 1);
    if (last == u'w') {
      const std::optional<double> width = wholeNumber(number);
      if (c.descriptor != SrcsetCandidate::Descriptor::kNone || !width || *width == 0) return std::nullopt;
      c.descriptor = SrcsetCandidate::Descriptor::kWidth;
      c.value = *width;
    } else if (last == u'x') {
      const std::optional<double> density = decimalNumber(number);
      if (c.descriptor != SrcsetCandidate::Descriptor::kNone || height || !density || *density < 0) return std::nullopt;
      c.descriptor = SrcsetCandidate::Descriptor::kDensity;
      c.value = *density;
    } else if (last == u'h') {
      const std::optional<double> h = wholeNumber(number);
      if (height || c.descriptor == SrcsetCandidate::Descriptor::kDensity || !h || *h == 0) return std::nullopt;
      height = true;
    } else {
      return std::nullopt;
    }
  }
  if (height && c.descriptor != SrcsetCandidate::Descriptor::kWidth) return std::nullopt;
  return c;
}

}  // namespace

std::vector<SrcsetCandidate> parseSrcset(std::u16string_view s) {
  std::vector<SrcsetCandidate> candidates;
  forEachSrcsetCandidate(s, [&](SrcsetCandidate&& c) { candidates.push_back(std::move(c)); });
  return candidates;
}

void forEachSrcsetCandidate(std::u16string_view s, const std::function<void(SrcsetCandidate&&)>& take) {
  size_t i = 0;
  for (;;) {
    while (i < s.size() && (isSpace(s[i]) || s[i] == u',')) ++i;
    if (i >= s.size()) return;
    const size_t urlFrom = i;
    while (i < s.size() && !isSpace(s[i])) ++i;
    std::u16string_view url = s.substr(urlFrom, i - urlFrom);
    std::vector<std::u16string> descriptors;
    if (url.back() == u',') {
      while (!url.empty() && url.back() == u',') url.remove_suffix(1);
    } else {
      // The descriptors, up to a comma that is not inside parentheses.
      while (i < s.size() && isSpace(s[i])) ++i;
      std::u16string current;
      bool inParentheses = false;
      for (; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (inParentheses) {
          current.push_back(c);
          if (c == u')') inParentheses = false;
        } else if (isSpace(c)) {
          if (!current.empty()) descriptors.push_back(std::move(current)), current.clear();
        } else if (c == u',') {
          ++i;
          break;
        } else {
          current.push_back(c);
          if (c == u'(') inParentheses = true;
        }
      }
      if (!current.empty()) descriptors.push_back(std::move(current));
    }
    // An address longer than any browser takes is no candidate (and is not copied).
    if (url.empty() || url.size() > kLongestCandidate) continue;
    if (std::optional<SrcsetCandidate> c = candidateOf(std::u16string(url), descriptors)) take(std::move(*c));
  }
}

}  // namespace harvalo
