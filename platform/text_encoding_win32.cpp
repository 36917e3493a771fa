// The legacy encodings of the web through the Windows code-page functions (see
// text_encoding_platform.h). An encoding whose code page this Windows lacks takes the nearest one
// it has (gb18030 its GBK part, ISO-8859-8-I ISO-8859-8); ISO-2022-JP, where code page 50221 is
// missing (Wine), is read and written through EUC-JP, whose bytes are its JIS X 0208 bytes with
// the high bit set.
#include <windows.h>

#include <string_view>
#include <vector>

#include "text_encoding_platform.h"

namespace harvalo {
namespace {

constexpr UINT kEucJpPage = 20932;
constexpr UINT kIso2022JpPage = 50221;

// The code pages for an encoding, the standard's own first.
std::vector<UINT> codePages(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kIbm866: return {866};
    case TextEncoding::kIso8859_2: return {28592};
    case TextEncoding::kIso8859_3: return {28593};
    case TextEncoding::kIso8859_4: return {28594};
    case TextEncoding::kIso8859_5: return {28595};
    case TextEncoding::kIso8859_6: return {28596};
    case TextEncoding::kIso8859_7: return {28597};
    case TextEncoding::kIso8859_8: return {28598};
    case TextEncoding::kIso8859_8I: return {38598, 28598};
    case TextEncoding::kIso8859_13: return {28603};
    case TextEncoding::kIso8859_15: return {28605};
    case TextEncoding::kKoi8R: return {20866};
    case TextEncoding::kKoi8U: return {21866};
    case TextEncoding::kMacintosh: return {10000};
    case TextEncoding::kWindows874: return {874};
    case TextEncoding::kWindows1250: return {1250};
    case TextEncoding::kWindows1251: return {1251};
    case TextEncoding::kWindows1252: return {1252};
    case TextEncoding::kWindows1253: return {1253};
    case TextEncoding::kWindows1254: return {1254};
    case TextEncoding::kWindows1255: return {1255};
    case TextEncoding::kWindows1256: return {1256};
    case TextEncoding::kWindows1257: return {1257};
    case TextEncoding::kWindows1258: return {1258};
    case TextEncoding::kXMacCyrillic: return {10007};
    case TextEncoding::kGbk: return {936};
    case TextEncoding::kGb18030: return {54936, 936};
    case TextEncoding::kBig5: return {950};
    case TextEncoding::kEucJp: return {kEucJpPage};
    case TextEncoding::kIso2022Jp: return {kIso2022JpPage};
    case TextEncoding::kEucKr: return {949};
    // ISO-8859-10, -14 and -16 have no code page on Windows: their ASCII is read as windows-1252.
    default: return {1252};
  }
}

bool hasCodePage(UINT page) {
  CPINFO info;
  return GetCPInfo(page, &info) != FALSE;
}

UINT codePageOf(TextEncoding encoding) {
  const std::vector<UINT> pages = codePages(encoding);
  for (UINT page : pages) {
    if (hasCodePage(page)) return page;
  }
  return pages.back();
}

std::u16string widen(UINT page, std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(page, 0, bytes.data(), size, nullptr, 0);
  if (n <= 0) return std::u16string(1, u'\uFFFD');
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(page, 0, bytes.data(), size, wide.data(), n);
  return std::u16string(wide.begin(), wide.end());
}

// ISO-2022-JP's bytes as EUC-JP's: ASCII and JIS X 0201 Roman as they are, JIS X 0208 with the
// high bit set, half-width katakana after 8E; an escape switches between them.
std::string iso2022JpAsEucJp(std::string_view bytes) {
  enum class Mode { kAscii, kRoman, kKanji, kKatakana } mode = Mode::kAscii;
  std::string euc;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1B && i + 2 < bytes.size()) {
      const std::string_view escape = bytes.substr(i + 1, 2);
      if (escape == "(B") mode = Mode::kAscii;
      else if (escape == "(J") mode = Mode::kRoman;
      else if (escape == "$@" || escape == "$B") mode = Mode::kKanji;
      else if (escape == "(I") mode = Mode::kKatakana;
      else {
        euc.push_back('?');
        continue;
      }
      i += 2;
      continue;
    }
    if (b == 0x0A || b == 0x0D) mode = mode == Mode::kKanji ? Mode::kAscii : mode;
    if (mode == Mode::kKanji && b >= 0x21 && b <= 0x7E && i + 1 < bytes.size()) {
      euc.push_back(static_cast<char>(b | 0x80));
      euc.push_back(static_cast<char>(static_cast<unsigned char>(bytes[++i]) | 0x80));
    } else if (mode == Mode::kKatakana && b >= 0x21 && b <= 0x5F) {
      euc.push_back('\x8E');
      euc.push_back(static_cast<char>(b | 0x80));
    } else {
      euc.push_back(b < 0x80 ? static_cast<char>(b) : '?');
    }
  }
  return euc;
}

// One character in a code page, when the page holds it.
bool narrowOne(UINT page, std::wstring_view units, std::string& out) {
  BOOL usedDefault = FALSE;
  const bool stateful = page >= 50220 && page <= 50229;
  BOOL* used = stateful ? nullptr : &usedDefault;
  const DWORD flags = stateful ? 0 : WC_NO_BEST_FIT_CHARS;
  const int size = static_cast<int>(units.size());
  const int n = WideCharToMultiByte(page, flags, units.data(), size, nullptr, 0, nullptr, used);
  if (n <= 0 || usedDefault) return false;
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(page, flags, units.data(), size, bytes.data(), n, nullptr, used);
  if (usedDefault) return false;
  out += bytes;
  return true;
}

}  // namespace

std::u16string decodeLegacy(std::string_view bytes, TextEncoding encoding) {
  const UINT page = codePageOf(encoding);
  if (encoding == TextEncoding::kIso2022Jp && !hasCodePage(page)) return widen(kEucJpPage, iso2022JpAsEucJp(bytes));
  return widen(page, bytes);
}

std::string encodeLegacy(std::u16string_view text, TextEncoding encoding) {
  UINT page = codePageOf(encoding);
  const bool throughEucJp = encoding == TextEncoding::kIso2022Jp && !hasCodePage(page);
  if (throughEucJp) page = kEucJpPage;
  std::string out;
  bool kanji = false;  // ISO-2022-JP through EUC-JP: in JIS X 0208
  const auto shift = [&](bool toKanji) {
    if (throughEucJp && kanji != toKanji) out += toKanji ? "\x1B$B" : "\x1B(B";
    kanji = toKanji;
  };
  for (size_t i = 0; i < text.size();) {
    const size_t length = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() ? 2 : 1;
    const std::wstring units(text.begin() + static_cast<std::ptrdiff_t>(i),
                             text.begin() + static_cast<std::ptrdiff_t>(i + length));
    const uint32_t c = length == 2 ? 0x10000 + ((static_cast<uint32_t>(text[i]) - 0xD800) << 10) + (text[i + 1] - 0xDC00)
                                   : text[i];
    i += length;
    if (c < 0x80) {
      shift(false);
      out.push_back(static_cast<char>(c));
      continue;
    }
    std::string bytes;
    // Through EUC-JP only JIS X 0208 (two bytes from A1) has an ISO-2022-JP form here.
    if (narrowOne(page, units, bytes) &&
        (!throughEucJp || (bytes.size() == 2 && static_cast<unsigned char>(bytes[0]) >= 0xA1))) {
      if (throughEucJp) {
        shift(true);
        for (char& b : bytes) b = static_cast<char>(b & 0x7F);
      }
      out += bytes;
    } else {
      shift(false);
      out += escapedCharacterReference(c);
    }
  }
  shift(false);
  return out;
}

}  // namespace harvalo
