// The encodings of the web by their labels, and what every platform converts alike (see
// text_encoding.h); the legacy encodings go to the platform's converters
// (text_encoding_iconv.cpp, text_encoding_win32.cpp).
#include "text_encoding.h"

#include <algorithm>
#include <array>

#include "cp932.h"
#include "text_encoding_platform.h"

namespace harvalo {
namespace {

struct Label {
  std::string_view label;  // in small letters
  TextEncoding encoding;
};

// The labels of the Encoding Standard's table, sorted for a binary search.
constexpr Label kLabels[] = {
    {"866", TextEncoding::kIbm866},
    {"ansi_x3.4-1968", TextEncoding::kWindows1252},
    {"arabic", TextEncoding::kIso8859_6},
    {"ascii", TextEncoding::kWindows1252},
    {"asmo-708", TextEncoding::kIso8859_6},
    {"big5", TextEncoding::kBig5},
    {"big5-hkscs", TextEncoding::kBig5},
    {"chinese", TextEncoding::kGbk},
    {"cn-big5", TextEncoding::kBig5},
    {"cp1250", TextEncoding::kWindows1250},
    {"cp1251", TextEncoding::kWindows1251},
    {"cp1252", TextEncoding::kWindows1252},
    {"cp1253", TextEncoding::kWindows1253},
    {"cp1254", TextEncoding::kWindows1254},
    {"cp1255", TextEncoding::kWindows1255},
    {"cp1256", TextEncoding::kWindows1256},
    {"cp1257", TextEncoding::kWindows1257},
    {"cp1258", TextEncoding::kWindows1258},
    {"cp819", TextEncoding::kWindows1252},
    {"cp866", TextEncoding::kIbm866},
    {"csbig5", TextEncoding::kBig5},
    {"cseuckr", TextEncoding::kEucKr},
    {"cseucpkdfmtjapanese", TextEncoding::kEucJp},
    {"csgb2312", TextEncoding::kGbk},
    {"csibm866", TextEncoding::kIbm866},
    {"csiso2022jp", TextEncoding::kIso2022Jp},
    {"csiso2022kr", TextEncoding::kReplacement},
    {"csiso58gb231280", TextEncoding::kGbk},
    {"csiso88596e", TextEncoding::kIso8859_6},
    {"csiso88596i", TextEncoding::kIso8859_6},
    {"csiso88598e", TextEncoding::kIso8859_8},
    {"csiso88598i", TextEncoding::kIso8859_8I},
    {"csisolatin1", TextEncoding::kWindows1252},
    {"csisolatin2", TextEncoding::kIso8859_2},
    {"csisolatin3", TextEncoding::kIso8859_3},
    {"csisolatin4", TextEncoding::kIso8859_4},
    {"csisolatin5", TextEncoding::kWindows1254},
    {"csisolatin6", TextEncoding::kIso8859_10},
    {"csisolatin9", TextEncoding::kIso8859_15},
    {"csisolatinarabic", TextEncoding::kIso8859_6},
    {"csisolatincyrillic", TextEncoding::kIso8859_5},
    {"csisolatingreek", TextEncoding::kIso8859_7},
    {"csisolatinhebrew", TextEncoding::kIso8859_8},
    {"cskoi8r", TextEncoding::kKoi8R},
    {"csksc56011987", TextEncoding::kEucKr},
    {"csmacintosh", TextEncoding::kMacintosh},
    {"csshiftjis", TextEncoding::kShiftJis},
    {"csunicode", TextEncoding::kUtf16Le},
    {"cyrillic", TextEncoding::kIso8859_5},
    {"dos-874", TextEncoding::kWindows874},
    {"ecma-114", TextEncoding::kIso8859_6},
    {"ecma-118", TextEncoding::kIso8859_7},
    {"elot_928", TextEncoding::kIso8859_7},
    {"euc-jp", TextEncoding::kEucJp},
    {"euc-kr", TextEncoding::kEucKr},
    {"gb18030", TextEncoding::kGb18030},
    {"gb2312", TextEncoding::kGbk},
    {"gb_2312", TextEncoding::kGbk},
    {"gb_2312-80", TextEncoding::kGbk},
    {"gbk", TextEncoding::kGbk},
    {"greek", TextEncoding::kIso8859_7},
    {"greek8", TextEncoding::kIso8859_7},
    {"hebrew", TextEncoding::kIso8859_8},
    {"hz-gb-2312", TextEncoding::kReplacement},
    {"ibm819", TextEncoding::kWindows1252},
    {"ibm866", TextEncoding::kIbm866},
    {"iso-10646-ucs-2", TextEncoding::kUtf16Le},
    {"iso-2022-cn", TextEncoding::kReplacement},
    {"iso-2022-cn-ext", TextEncoding::kReplacement},
    {"iso-2022-jp", TextEncoding::kIso2022Jp},
    {"iso-2022-kr", TextEncoding::kReplacement},
    {"iso-8859-1", TextEncoding::kWindows1252},
    {"iso-8859-10", TextEncoding::kIso8859_10},
    {"iso-8859-11", TextEncoding::kWindows874},
    {"iso-8859-13", TextEncoding::kIso8859_13},
    {"iso-8859-14", TextEncoding::kIso8859_14},
    {"iso-8859-15", TextEncoding::kIso8859_15},
    {"iso-8859-16", TextEncoding::kIso8859_16},
    {"iso-8859-2", TextEncoding::kIso8859_2},
    {"iso-8859-3", TextEncoding::kIso8859_3},
    {"iso-8859-4", TextEncoding::kIso8859_4},
    {"iso-8859-5", TextEncoding::kIso8859_5},
    {"iso-8859-6", TextEncoding::kIso8859_6},
    {"iso-8859-6-e", TextEncoding::kIso8859_6},
    {"iso-8859-6-i", TextEncoding::kIso8859_6},
    {"iso-8859-7", TextEncoding::kIso8859_7},
    {"iso-8859-8", TextEncoding::kIso8859_8},
    {"iso-8859-8-e", TextEncoding::kIso8859_8},
    {"iso-8859-8-i", TextEncoding::kIso8859_8I},
    {"iso-8859-9", TextEncoding::kWindows1254},
    {"iso-ir-100", TextEncoding::kWindows1252},
    {"iso-ir-101", TextEncoding::kIso8859_2},
    {"iso-ir-109", TextEncoding::kIso8859_3},
    {"iso-ir-110", TextEncoding::kIso8859_4},
    {"iso-ir-126", TextEncoding::kIso8859_7},
    {"iso-ir-127", TextEncoding::kIso8859_6},
    {"iso-ir-138", TextEncoding::kIso8859_8},
    {"iso-ir-144", TextEncoding::kIso8859_5},
    {"iso-ir-148", TextEncoding::kWindows1254},
    {"iso-ir-149", TextEncoding::kEucKr},
    {"iso-ir-157", TextEncoding::kIso8859_10},
    {"iso-ir-58", TextEncoding::kGbk},
    {"iso8859-1", TextEncoding::kWindows1252},
    {"iso8859-10", TextEncoding::kIso8859_10},
    {"iso8859-11", TextEncoding::kWindows874},
    {"iso8859-13", TextEncoding::kIso8859_13},
    {"iso8859-14", TextEncoding::kIso8859_14},
    {"iso8859-15", TextEncoding::kIso8859_15},
    {"iso8859-2", TextEncoding::kIso8859_2},
    {"iso8859-3", TextEncoding::kIso8859_3},
    {"iso8859-4", TextEncoding::kIso8859_4},
    {"iso8859-5", TextEncoding::kIso8859_5},
    {"iso8859-6", TextEncoding::kIso8859_6},
    {"iso8859-7", TextEncoding::kIso8859_7},
    {"iso8859-8", TextEncoding::kIso8859_8},
    {"iso8859-9", TextEncoding::kWindows1254},
    {"iso88591", TextEncoding::kWindows1252},
    {"iso885910", TextEncoding::kIso8859_10},
    {"iso885911", TextEncoding::kWindows874},
    {"iso885913", TextEncoding::kIso8859_13},
    {"iso885914", TextEncoding::kIso8859_14},
    {"iso885915", TextEncoding::kIso8859_15},
    {"iso88592", TextEncoding::kIso8859_2},
    {"iso88593", TextEncoding::kIso8859_3},
    {"iso88594", TextEncoding::kIso8859_4},
    {"iso88595", TextEncoding::kIso8859_5},
    {"iso88596", TextEncoding::kIso8859_6},
    {"iso88597", TextEncoding::kIso8859_7},
    {"iso88598", TextEncoding::kIso8859_8},
    {"iso88599", TextEncoding::kWindows1254},
    {"iso_8859-1", TextEncoding::kWindows1252},
    {"iso_8859-15", TextEncoding::kIso8859_15},
    {"iso_8859-1:1987", TextEncoding::kWindows1252},
    {"iso_8859-2", TextEncoding::kIso8859_2},
    {"iso_8859-2:1987", TextEncoding::kIso8859_2},
    {"iso_8859-3", TextEncoding::kIso8859_3},
    {"iso_8859-3:1988", TextEncoding::kIso8859_3},
    {"iso_8859-4", TextEncoding::kIso8859_4},
    {"iso_8859-4:1988", TextEncoding::kIso8859_4},
    {"iso_8859-5", TextEncoding::kIso8859_5},
    {"iso_8859-5:1988", TextEncoding::kIso8859_5},
    {"iso_8859-6", TextEncoding::kIso8859_6},
    {"iso_8859-6:1987", TextEncoding::kIso8859_6},
    {"iso_8859-7", TextEncoding::kIso8859_7},
    {"iso_8859-7:1987", TextEncoding::kIso8859_7},
    {"iso_8859-8", TextEncoding::kIso8859_8},
    {"iso_8859-8:1988", TextEncoding::kIso8859_8},
    {"iso_8859-9", TextEncoding::kWindows1254},
    {"iso_8859-9:1989", TextEncoding::kWindows1254},
    {"koi", TextEncoding::kKoi8R},
    {"koi8", TextEncoding::kKoi8R},
    {"koi8-r", TextEncoding::kKoi8R},
    {"koi8-ru", TextEncoding::kKoi8U},
    {"koi8-u", TextEncoding::kKoi8U},
    {"koi8_r", TextEncoding::kKoi8R},
    {"korean", TextEncoding::kEucKr},
    {"ks_c_5601-1987", TextEncoding::kEucKr},
    {"ks_c_5601-1989", TextEncoding::kEucKr},
    {"ksc5601", TextEncoding::kEucKr},
    {"ksc_5601", TextEncoding::kEucKr},
    {"l1", TextEncoding::kWindows1252},
    {"l2", TextEncoding::kIso8859_2},
    {"l3", TextEncoding::kIso8859_3},
    {"l4", TextEncoding::kIso8859_4},
    {"l5", TextEncoding::kWindows1254},
    {"l6", TextEncoding::kIso8859_10},
    {"l9", TextEncoding::kIso8859_15},
    {"latin1", TextEncoding::kWindows1252},
    {"latin2", TextEncoding::kIso8859_2},
    {"latin3", TextEncoding::kIso8859_3},
    {"latin4", TextEncoding::kIso8859_4},
    {"latin5", TextEncoding::kWindows1254},
    {"latin6", TextEncoding::kIso8859_10},
    {"logical", TextEncoding::kIso8859_8I},
    {"mac", TextEncoding::kMacintosh},
    {"macintosh", TextEncoding::kMacintosh},
    {"ms932", TextEncoding::kShiftJis},
    {"ms_kanji", TextEncoding::kShiftJis},
    {"replacement", TextEncoding::kReplacement},
    {"shift-jis", TextEncoding::kShiftJis},
    {"shift_jis", TextEncoding::kShiftJis},
    {"sjis", TextEncoding::kShiftJis},
    {"sun_eu_greek", TextEncoding::kIso8859_7},
    {"tis-620", TextEncoding::kWindows874},
    {"ucs-2", TextEncoding::kUtf16Le},
    {"unicode", TextEncoding::kUtf16Le},
    {"unicode-1-1-utf-8", TextEncoding::kUtf8},
    {"unicode11utf8", TextEncoding::kUtf8},
    {"unicode20utf8", TextEncoding::kUtf8},
    {"unicodefeff", TextEncoding::kUtf16Le},
    {"unicodefffe", TextEncoding::kUtf16Be},
    {"us-ascii", TextEncoding::kWindows1252},
    {"utf-16", TextEncoding::kUtf16Le},
    {"utf-16be", TextEncoding::kUtf16Be},
    {"utf-16le", TextEncoding::kUtf16Le},
    {"utf-8", TextEncoding::kUtf8},
    {"utf8", TextEncoding::kUtf8},
    {"visual", TextEncoding::kIso8859_8},
    {"windows-1250", TextEncoding::kWindows1250},
    {"windows-1251", TextEncoding::kWindows1251},
    {"windows-1252", TextEncoding::kWindows1252},
    {"windows-1253", TextEncoding::kWindows1253},
    {"windows-1254", TextEncoding::kWindows1254},
    {"windows-1255", TextEncoding::kWindows1255},
    {"windows-1256", TextEncoding::kWindows1256},
    {"windows-1257", TextEncoding::kWindows1257},
    {"windows-1258", TextEncoding::kWindows1258},
    {"windows-31j", TextEncoding::kShiftJis},
    {"windows-874", TextEncoding::kWindows874},
    {"windows-949", TextEncoding::kEucKr},
    {"x-cp1250", TextEncoding::kWindows1250},
    {"x-cp1251", TextEncoding::kWindows1251},
    {"x-cp1252", TextEncoding::kWindows1252},
    {"x-cp1253", TextEncoding::kWindows1253},
    {"x-cp1254", TextEncoding::kWindows1254},
    {"x-cp1255", TextEncoding::kWindows1255},
    {"x-cp1256", TextEncoding::kWindows1256},
    {"x-cp1257", TextEncoding::kWindows1257},
    {"x-cp1258", TextEncoding::kWindows1258},
    {"x-euc-jp", TextEncoding::kEucJp},
    {"x-gbk", TextEncoding::kGbk},
    {"x-mac-cyrillic", TextEncoding::kXMacCyrillic},
    {"x-mac-roman", TextEncoding::kMacintosh},
    {"x-mac-ukrainian", TextEncoding::kXMacCyrillic},
    {"x-sjis", TextEncoding::kShiftJis},
    {"x-unicode20utf8", TextEncoding::kUtf8},
    {"x-user-defined", TextEncoding::kXUserDefined},
    {"x-x-big5", TextEncoding::kBig5},
};

constexpr bool sortedLabels() {
  for (size_t i = 1; i < std::size(kLabels); ++i) {
    if (!(kLabels[i - 1].label < kLabels[i].label)) return false;
  }
  return true;
}
static_assert(sortedLabels(), "the labels are searched by halves");

bool isAsciiWhitespace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// UTF-16 of either byte order: two bytes a unit; an odd byte at the end is U+FFFD. A lone surrogate
// is U+FFFD too, as the standard's decoder gives it.
std::u16string decodeUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2 + 1);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
  }
  std::u16string text;
  text.reserve(units.size() + 1);
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      text.push_back(u);
      text.push_back(units[++i]);
    } else {
      text.push_back(u >= 0xD800 && u <= 0xDFFF ? u'\uFFFD' : u);
    }
  }
  if (bytes.size() % 2 != 0) text.push_back(u'\uFFFD');
  return text;
}

// x-user-defined: ASCII, and each byte from 80 on a character of its own from U+F780.
std::u16string decodeUserDefined(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    text.push_back(static_cast<char16_t>(b < 0x80 ? b : 0xF780 + (b - 0x80)));
  }
  return text;
}

// The characters of `text` one at a time: `each` is given the code point and the units it took.
template <typename Each>
void forEachCharacter(std::u16string_view text, Each each) {
  for (size_t i = 0; i < text.size();) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      each(0x10000 + ((static_cast<uint32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00), text.substr(i, 2));
      i += 2;
    } else {
      each(u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : static_cast<uint32_t>(u), text.substr(i, 1));
      ++i;
    }
  }
}

// EUC-JP's two-byte characters are JIS X 0208, the same table as Shift_JIS's (the standard's
// index jis0208 serves both): they are read and written through the table of code page 932, so
// that NEC's characters (①) read alike on every platform; JIS X 0212 after 8F is read by the
// platform's table where it has one, and is never written (as the standard's encoder writes none).
bool isEucByte(unsigned char b) { return b >= 0xA1 && b <= 0xFE; }

std::u16string decodeEucJp(std::string_view bytes) {
  std::u16string text;
  std::string sjis;  // the JIS X 0208 run being gathered, as Shift_JIS bytes
  const auto flush = [&] {
    text += fromCp932(sjis);
    sjis.clear();
  };
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    const unsigned char next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    if (b < 0x80) {
      sjis.push_back(static_cast<char>(b));
      ++i;
    } else if (b == 0x8E && next >= 0xA1 && next <= 0xDF) {
      sjis.push_back(static_cast<char>(next));  // half-width katakana
      i += 2;
    } else if (b == 0x8F && isEucByte(next) && i + 2 < bytes.size() && isEucByte(static_cast<unsigned char>(bytes[i + 2]))) {
      flush();
      // One character, where the platform's table has JIS X 0212 (Wine's code page 20932 has not).
      const std::u16string one = decodeLegacy(bytes.substr(i, 3), TextEncoding::kEucJp);
      const bool single = one.size() == 1 || (one.size() == 2 && one[0] >= 0xD800 && one[0] <= 0xDBFF);
      text += single ? one : u"\uFFFD";
      i += 3;
    } else if (isEucByte(b) && isEucByte(next)) {
      const unsigned j1 = b - 0x80u, j2 = next - 0x80u;  // row and cell, from 21
      sjis.push_back(static_cast<char>(((j1 + 1) >> 1) + (j1 <= 0x5Eu ? 0x70u : 0xB0u)));
      sjis.push_back(static_cast<char>(j2 + ((j1 & 1u) != 0 ? (j2 < 0x60u ? 0x1Fu : 0x20u) : 0x7Eu)));
      i += 2;
    } else {
      flush();
      text.push_back(u'\uFFFD');
      ++i;
    }
  }
  flush();
  return text;
}

// A character of JIS X 0208 (or a half-width katakana) as EUC-JP bytes, from its Shift_JIS ones;
// nothing for one EUC-JP cannot hold (the rows past 94, the user's own characters).
std::optional<std::string> eucJpOfShiftJis(std::string_view sjis) {
  const auto s1 = static_cast<unsigned char>(sjis[0]);
  if (sjis.size() == 1) {
    if (s1 >= 0xA1 && s1 <= 0xDF) return std::string{'\x8E', static_cast<char>(s1)};
    return std::nullopt;
  }
  const auto s2 = static_cast<unsigned char>(sjis[1]);
  if (!((s1 >= 0x81 && s1 <= 0x9F) || (s1 >= 0xE0 && s1 <= 0xEF))) return std::nullopt;
  unsigned j1 = (s1 <= 0x9F ? s1 - 0x70u : s1 - 0xB0u) * 2;
  unsigned j2;
  if (s2 >= 0x9F) {
    j2 = s2 - 0x7Eu;
  } else {
    --j1;
    j2 = s2 - (s2 >= 0x80 ? 0x20u : 0x1Fu);
  }
  return std::string{static_cast<char>(j1 | 0x80), static_cast<char>(j2 | 0x80)};
}

}  // namespace

void appendCodePoint(std::u16string& out, uint32_t c) {
  if (c > 0xFFFF) {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

std::string escapedCharacterReference(uint32_t codePoint) { return "%26%23" + std::to_string(codePoint) + "%3B"; }

std::u16string withoutLoneSurrogates(std::u16string text) {
  // In place: a lone surrogate is one unit, and so is U+FFFD (a page of megabytes is not copied).
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      text[i] = 0xFFFD;
    }
  }
  return text;
}

std::u16string withoutLoneSurrogates(std::u16string_view text) { return withoutLoneSurrogates(std::u16string(text)); }

std::optional<TextEncoding> encodingOfLabel(std::string_view label) {
  while (!label.empty() && isAsciiWhitespace(label.front())) label.remove_prefix(1);
  while (!label.empty() && isAsciiWhitespace(label.back())) label.remove_suffix(1);
  if (label.empty() || label.size() > 32) return std::nullopt;
  std::string lower(label);
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  const auto* end = std::end(kLabels);
  const auto* found =
      std::lower_bound(std::begin(kLabels), end, lower, [](const Label& l, const std::string& wanted) { return l.label < wanted; });
  if (found == end || found->label != lower) return std::nullopt;
  return found->encoding;
}

std::string_view encodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8: return "UTF-8";
    case TextEncoding::kIbm866: return "IBM866";
    case TextEncoding::kIso8859_2: return "ISO-8859-2";
    case TextEncoding::kIso8859_3: return "ISO-8859-3";
    case TextEncoding::kIso8859_4: return "ISO-8859-4";
    case TextEncoding::kIso8859_5: return "ISO-8859-5";
    case TextEncoding::kIso8859_6: return "ISO-8859-6";
    case TextEncoding::kIso8859_7: return "ISO-8859-7";
    case TextEncoding::kIso8859_8: return "ISO-8859-8";
    case TextEncoding::kIso8859_8I: return "ISO-8859-8-I";
    case TextEncoding::kIso8859_10: return "ISO-8859-10";
    case TextEncoding::kIso8859_13: return "ISO-8859-13";
    case TextEncoding::kIso8859_14: return "ISO-8859-14";
    case TextEncoding::kIso8859_15: return "ISO-8859-15";
    case TextEncoding::kIso8859_16: return "ISO-8859-16";
    case TextEncoding::kKoi8R: return "KOI8-R";
    case TextEncoding::kKoi8U: return "KOI8-U";
    case TextEncoding::kMacintosh: return "macintosh";
    case TextEncoding::kWindows874: return "windows-874";
    case TextEncoding::kWindows1250: return "windows-1250";
    case TextEncoding::kWindows1251: return "windows-1251";
    case TextEncoding::kWindows1252: return "windows-1252";
    case TextEncoding::kWindows1253: return "windows-1253";
    case TextEncoding::kWindows1254: return "windows-1254";
    case TextEncoding::kWindows1255: return "windows-1255";
    case TextEncoding::kWindows1256: return "windows-1256";
    case TextEncoding::kWindows1257: return "windows-1257";
    case TextEncoding::kWindows1258: return "windows-1258";
    case TextEncoding::kXMacCyrillic: return "x-mac-cyrillic";
    case TextEncoding::kGbk: return "GBK";
    case TextEncoding::kGb18030: return "gb18030";
    case TextEncoding::kBig5: return "Big5";
    case TextEncoding::kEucJp: return "EUC-JP";
    case TextEncoding::kIso2022Jp: return "ISO-2022-JP";
    case TextEncoding::kShiftJis: return "Shift_JIS";
    case TextEncoding::kEucKr: return "EUC-KR";
    case TextEncoding::kReplacement: return "replacement";
    case TextEncoding::kUtf16Be: return "UTF-16BE";
    case TextEncoding::kUtf16Le: return "UTF-16LE";
    case TextEncoding::kXUserDefined: return "x-user-defined";
  }
  return "UTF-8";
}

std::u16string decodeText(std::string_view bytes, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8: return withoutLoneSurrogates(fromUtf8(bytes));
    case TextEncoding::kShiftJis: return fromCp932(bytes);
    case TextEncoding::kEucJp: return decodeEucJp(bytes);
    case TextEncoding::kUtf16Be: return decodeUtf16(bytes, true);
    case TextEncoding::kUtf16Le: return decodeUtf16(bytes, false);
    case TextEncoding::kReplacement: return bytes.empty() ? u"" : u"\uFFFD";
    case TextEncoding::kXUserDefined: return decodeUserDefined(bytes);
    default: return decodeLegacy(bytes, encoding);
  }
}

TextEncoding urlQueryEncoding(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf16Be:
    case TextEncoding::kUtf16Le:
    case TextEncoding::kReplacement:
      return TextEncoding::kUtf8;
    default:
      return encoding;
  }
}

std::string encodeForUrl(std::u16string_view text, TextEncoding encoding) {
  encoding = urlQueryEncoding(encoding);
  if (encoding == TextEncoding::kUtf8) return toUtf8(withoutLoneSurrogates(text));
  std::string out;
  if (encoding == TextEncoding::kShiftJis || encoding == TextEncoding::kEucJp) {
    // The table of code page 932 as the data files use it: a character it holds no form of its own
    // for (a look-alike is no form of its own) is a reference.
    const bool euc = encoding == TextEncoding::kEucJp;
    forEachCharacter(text, [&out, euc](uint32_t c, std::u16string_view units) {
      std::optional<std::string> bytes;
      if (c < 0x80) bytes = std::string(1, static_cast<char>(c));
      else if (c != 0xFFFD && firstCharacterCp932Loses(units) == units.size()) bytes = toCp932(units);
      if (bytes && euc && c >= 0x80) bytes = eucJpOfShiftJis(*bytes);
      out += bytes ? *bytes : escapedCharacterReference(c);
    });
    return out;
  }
  if (encoding == TextEncoding::kXUserDefined) {
    forEachCharacter(text, [&out](uint32_t c, std::u16string_view) {
      if (c < 0x80) out.push_back(static_cast<char>(c));
      else if (c >= 0xF780 && c <= 0xF7FF) out.push_back(static_cast<char>(c - 0xF780 + 0x80));
      else out += escapedCharacterReference(c);
    });
    return out;
  }
  return encodeLegacy(withoutLoneSurrogates(text), encoding);
}

}  // namespace harvalo
