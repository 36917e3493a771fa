// Host names to ASCII through IdnToAscii (see idna.h). Windows' IdnToAscii is transitional: it
// writes ß as "ss" and ς as σ, where UTS #46's non-transitional processing (libidn2's, the URL
// Standard's) keeps them. A label that holds one of those (or a joiner) is therefore mapped here by
// the parts Windows maps alike (IdnToNameprepUnicode on the text between them), normalized (NFC)
// and written in Punycode (RFC 3492) by the encoder below; every other label is IdnToAscii's.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "idna.h"

namespace harvalo {
namespace {

bool isDeviation(char16_t c) { return c == 0x00DF || c == 0x03C2 || c == 0x200C || c == 0x200D; }
bool isDot(char16_t c) { return c == u'.' || c == 0x3002 || c == 0xFF0E || c == 0xFF61; }

std::optional<std::wstring> callWide(int (*call)(DWORD, LPCWSTR, int, LPWSTR, int), const std::wstring& in) {
  if (in.empty()) return std::wstring();
  const int n = call(0, in.c_str(), static_cast<int>(in.size()), nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring out(static_cast<size_t>(n), L'\0');
  if (call(0, in.c_str(), static_cast<int>(in.size()), out.data(), n) <= 0) return std::nullopt;
  return out;
}

int idnToAscii(DWORD flags, LPCWSTR in, int inSize, LPWSTR out, int outSize) {
  return IdnToAscii(flags, in, inSize, out, outSize);
}
int idnToNameprep(DWORD flags, LPCWSTR in, int inSize, LPWSTR out, int outSize) {
  return IdnToNameprepUnicode(flags, in, inSize, out, outSize);
}

std::optional<std::wstring> normalizedC(const std::wstring& in) {
  if (in.empty()) return in;
  int n = NormalizeString(NormalizationC, in.c_str(), static_cast<int>(in.size()), nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring out(static_cast<size_t>(n), L'\0');
  n = NormalizeString(NormalizationC, in.c_str(), static_cast<int>(in.size()), out.data(), n);
  if (n <= 0) return std::nullopt;
  out.resize(static_cast<size_t>(n));
  return out;
}

// RFC 3492, section 6.3: the code points of a label as Punycode's basic code points.
std::optional<std::string> punycode(const std::vector<uint32_t>& input) {
  constexpr uint32_t base = 36, tMin = 1, tMax = 26, skew = 38, damp = 700;
  const auto digit = [](uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); };
  const auto adapt = [&](uint32_t delta, uint32_t points, bool first) {
    delta = first ? delta / damp : delta / 2;
    delta += delta / points;
    uint32_t k = 0;
    while (delta > ((base - tMin) * tMax) / 2) {
      delta /= base - tMin;
      k += base;
    }
    return k + (((base - tMin) + 1) * delta) / (delta + skew);
  };
  std::string out;
  for (uint32_t c : input) {
    if (c < 0x80) out.push_back(static_cast<char>(c));
  }
  const uint32_t basic = static_cast<uint32_t>(out.size());
  if (basic > 0) out.push_back('-');
  uint32_t n = 0x80, delta = 0, bias = 72, handled = basic;
  while (handled < input.size()) {
    uint32_t m = UINT32_MAX;
    for (uint32_t c : input) {
      if (c >= n && c < m) m = c;
    }
    if (m - n > (UINT32_MAX - delta) / (handled + 1)) return std::nullopt;
    delta += (m - n) * (handled + 1);
    n = m;
    for (uint32_t c : input) {
      if (c < n && ++delta == 0) return std::nullopt;
      if (c != n) continue;
      uint32_t q = delta;
      for (uint32_t k = base;; k += base) {
        const uint32_t t = k <= bias ? tMin : k >= bias + tMax ? tMax : k - bias;
        if (q < t) break;
        out.push_back(digit(t + (q - t) % (base - t)));
        q = (q - t) / (base - t);
      }
      out.push_back(digit(q));
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return out;
}

// A label that holds a deviation character, mapped and written as UTS #46 non-transitional does.
std::optional<std::string> deviantLabel(const std::wstring& label) {
  std::wstring mapped, part;
  for (wchar_t c : label) {
    if (!isDeviation(static_cast<char16_t>(c))) {
      part.push_back(c);
      continue;
    }
    const std::optional<std::wstring> prepared = callWide(idnToNameprep, part);
    if (!prepared) return std::nullopt;
    mapped += *prepared;
    mapped.push_back(c);
    part.clear();
  }
  const std::optional<std::wstring> prepared = callWide(idnToNameprep, part);
  if (!prepared) return std::nullopt;
  mapped += *prepared;
  const std::optional<std::wstring> normal = normalizedC(mapped);
  if (!normal) return std::nullopt;
  std::vector<uint32_t> points;
  for (size_t i = 0; i < normal->size(); ++i) {
    const uint32_t u = (*normal)[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < normal->size()) {
      points.push_back(0x10000 + ((u - 0xD800) << 10) + ((*normal)[++i] - 0xDC00));
    } else {
      points.push_back(u);
    }
  }
  const std::optional<std::string> encoded = punycode(points);
  if (!encoded) return std::nullopt;
  return "xn--" + *encoded;
}

}  // namespace

std::optional<std::string> domainToAscii(std::u16string_view domain) {
  std::string ascii;
  size_t from = 0;
  for (size_t i = 0; i <= domain.size(); ++i) {
    if (i < domain.size() && !isDot(domain[i])) continue;
    const std::wstring label(domain.begin() + static_cast<std::ptrdiff_t>(from), domain.begin() + static_cast<std::ptrdiff_t>(i));
    from = i + 1;
    bool deviant = false;
    for (wchar_t c : label) deviant = deviant || isDeviation(static_cast<char16_t>(c));
    std::optional<std::string> part;
    if (deviant) {
      part = deviantLabel(label);
    } else if (const std::optional<std::wstring> wide = callWide(idnToAscii, label)) {
      part = std::string(wide->begin(), wide->end());
    }
    if (!part) return std::nullopt;
    if (i < domain.size()) part->push_back('.');
    ascii += *part;
  }
  for (char& c : ascii) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return ascii;
}

}  // namespace harvalo
