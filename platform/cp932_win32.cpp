// cp932 and UTF-8 conversion through the Windows code-page functions (see cp932.h). A byte
// sequence that is not cp932 becomes the system's replacement character; a character that cp932
// cannot hold becomes "?".
#include <windows.h>

#include "cp932.h"
#include "win32_text.h"

namespace harvalo {
namespace {

constexpr UINT kCp932 = 932;

std::u16string decode(UINT codePage, std::string_view bytes) {
  if (bytes.empty()) return {};
  int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return std::u16string(wide.begin(), wide.end());
}

std::string encode(UINT codePage, std::u16string_view text) {
  if (text.empty()) return {};
  std::wstring wide(text.begin(), text.end());
  const char* replacement = codePage == CP_UTF8 ? nullptr : "?";
  int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, replacement, nullptr);
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), n, replacement, nullptr);
  return bytes;
}

}  // namespace

std::u16string fromCp932(std::string_view bytes) { return decode(kCp932, bytes); }
std::string toCp932(std::u16string_view text) { return encode(kCp932, text); }
std::u16string fromUtf8(std::string_view bytes) { return decode(CP_UTF8, bytes); }
std::string toUtf8(std::u16string_view text) { return encode(CP_UTF8, text); }

std::wstring widePath(const std::string& utf8) {
  std::u16string text = fromUtf8(utf8);
  return std::wstring(text.begin(), text.end());
}

std::string utf8Path(const std::wstring& wide) { return toUtf8(std::u16string(wide.begin(), wide.end())); }

}  // namespace harvalo
