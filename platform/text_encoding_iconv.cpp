// The legacy encodings of the web through iconv (see text_encoding_platform.h).
#include <map>
#include <memory>

#include "iconv_converter.h"
#include "text_encoding_platform.h"

namespace harvalo {
namespace {

// iconv's name for each encoding: the one whose table is the standard's, or the nearest.
const char* iconvName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kIbm866: return "IBM866";
    case TextEncoding::kIso8859_2: return "ISO-8859-2";
    case TextEncoding::kIso8859_3: return "ISO-8859-3";
    case TextEncoding::kIso8859_4: return "ISO-8859-4";
    case TextEncoding::kIso8859_5: return "ISO-8859-5";
    case TextEncoding::kIso8859_6: return "ISO-8859-6";
    case TextEncoding::kIso8859_7: return "ISO-8859-7";
    case TextEncoding::kIso8859_8:
    case TextEncoding::kIso8859_8I: return "ISO-8859-8";
    case TextEncoding::kIso8859_10: return "ISO-8859-10";
    case TextEncoding::kIso8859_13: return "ISO-8859-13";
    case TextEncoding::kIso8859_14: return "ISO-8859-14";
    case TextEncoding::kIso8859_15: return "ISO-8859-15";
    case TextEncoding::kIso8859_16: return "ISO-8859-16";
    case TextEncoding::kKoi8R: return "KOI8-R";
    case TextEncoding::kKoi8U: return "KOI8-U";
    case TextEncoding::kMacintosh: return "MACINTOSH";
    case TextEncoding::kWindows874: return "CP874";
    case TextEncoding::kWindows1250: return "CP1250";
    case TextEncoding::kWindows1251: return "CP1251";
    case TextEncoding::kWindows1252: return "CP1252";
    case TextEncoding::kWindows1253: return "CP1253";
    case TextEncoding::kWindows1254: return "CP1254";
    case TextEncoding::kWindows1255: return "CP1255";
    case TextEncoding::kWindows1256: return "CP1256";
    case TextEncoding::kWindows1257: return "CP1257";
    case TextEncoding::kWindows1258: return "CP1258";
    case TextEncoding::kXMacCyrillic: return "MAC-CYRILLIC";
    case TextEncoding::kGbk: return "GBK";
    case TextEncoding::kGb18030: return "GB18030";
    case TextEncoding::kBig5: return "BIG5-HKSCS";
    // The standard's EUC-JP holds the NEC and IBM characters of Windows, as eucJP-ms does.
    case TextEncoding::kEucJp: return "EUC-JP-MS";
    case TextEncoding::kIso2022Jp: return "ISO-2022-JP";
    case TextEncoding::kEucKr: return "CP949";
    default: return "UTF-8";
  }
}

// One open descriptor per encoding, direction and thread.
IconvConverter& converter(TextEncoding encoding, bool decoding) {
  thread_local std::map<std::pair<TextEncoding, bool>, std::unique_ptr<IconvConverter>> open;
  std::unique_ptr<IconvConverter>& c = open[{encoding, decoding}];
  if (!c) {
    c = decoding ? std::make_unique<IconvConverter>(kIconvUtf16, iconvName(encoding))
                 : std::make_unique<IconvConverter>(iconvName(encoding), kIconvUtf16);
  }
  return *c;
}

char16_t unitAt(const char* at) {
  char16_t unit;
  std::copy(at, at + 2, reinterpret_cast<char*>(&unit));
  return unit;
}

}  // namespace

std::u16string decodeLegacy(std::string_view bytes, TextEncoding encoding) {
  std::string wide;
  converter(encoding, true).run(bytes.data(), bytes.size(), wide, [](const char*, size_t, std::string& out) {
    const char16_t unit = 0xFFFD;  // a byte that starts no character; the byte after it starts afresh
    out.append(reinterpret_cast<const char*>(&unit), sizeof unit);
    return size_t{1};
  });
  return std::u16string(reinterpret_cast<const char16_t*>(wide.data()), wide.size() / 2);
}

std::string encodeLegacy(std::u16string_view text, TextEncoding encoding) {
  std::string out;
  converter(encoding, false).run(reinterpret_cast<const char*>(text.data()), text.size() * 2, out,
                                 [](const char* at, size_t left, std::string& result) {
                                   const char16_t unit = unitAt(at);
                                   if (unit >= 0xD800 && unit <= 0xDBFF && left >= 4) {
                                     const char16_t next = unitAt(at + 2);
                                     result += escapedCharacterReference(
                                         0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) + (next - 0xDC00));
                                     return size_t{4};
                                   }
                                   result += escapedCharacterReference(unit);
                                   return left >= 2 ? size_t{2} : left;
                                 });
  return out;
}

}  // namespace harvalo
