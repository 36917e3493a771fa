// cp932 and UTF-8 conversion through the Windows code-page functions (see cp932.h), by the same
// rules as everywhere: the table of Windows for code page 932; U+FFFD for each byte that starts no
// character, the byte after it starting afresh; "?" for a character the table cannot hold, never
// a look-alike ("best fit").
#include <windows.h>

#include "cp932.h"
#include "win32_text.h"

namespace harvalo {
namespace {

constexpr UINT kCp932 = 932;

// One character from `bytes` at `at`: its unit, and how many bytes it took.
std::pair<wchar_t, size_t> decodeOne(std::string_view bytes, size_t at) {
  wchar_t unit = 0;
  const auto lead = static_cast<BYTE>(bytes[at]);
  if (IsDBCSLeadByteEx(kCp932, lead)) {
    if (at + 1 < bytes.size() &&
        MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS, bytes.data() + at, 2, &unit, 1) == 1) {
      return {unit, 2};
    }
    return {0xFFFD, 1};  // the next byte is not taken with it
  }
  if (MultiByteToWideChar(kCp932, 0, bytes.data() + at, 1, &unit, 1) == 1) return {unit, 1};
  return {0xFFFD, 1};
}

std::u16string decodeCp932(std::string_view bytes) {
  if (bytes.empty()) return {};
  // Whole text that is cp932 throughout (by far the most common) in one call; else one character
  // at a time.
  const int size = static_cast<int>(bytes.size());
  int n = MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (n > 0) {
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), n);
    return std::u16string(wide.begin(), wide.end());
  }
  std::u16string text;
  text.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    auto [unit, taken] = decodeOne(bytes, at);
    text += static_cast<char16_t>(unit);
    at += taken;
  }
  return text;
}

std::string encodeCp932(std::u16string_view text) {
  if (text.empty()) return {};
  // A surrogate pair is one character that cp932 cannot hold: one "?"; so is a lone surrogate.
  std::wstring wide;
  wide.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
      wide += L'?';
    } else {
      wide += static_cast<wchar_t>(c);
    }
  }
  const int size = static_cast<int>(wide.size());
  int n = WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, "?", nullptr);
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, wide.data(), size, bytes.data(), n, "?", nullptr);
  return bytes;
}

std::u16string decodeUtf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return std::u16string(wide.begin(), wide.end());
}

std::string encodeUtf8(std::u16string_view text) {
  if (text.empty()) return {};
  std::wstring wide(text.begin(), text.end());
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), n, nullptr, nullptr);
  return bytes;
}

}  // namespace

std::u16string fromCp932(std::string_view bytes) { return decodeCp932(bytes); }
std::string toCp932(std::u16string_view text) { return encodeCp932(text); }
std::u16string fromUtf8(std::string_view bytes) { return decodeUtf8(bytes); }
std::string toUtf8(std::u16string_view text) { return encodeUtf8(text); }

std::wstring widePath(const std::string& utf8) {
  std::u16string text = fromUtf8(utf8);
  return std::wstring(text.begin(), text.end());
}

std::string utf8Path(const std::wstring& wide) { return toUtf8(std::u16string(wide.begin(), wide.end())); }

}  // namespace harvalo
