// cp932 and UTF-8 conversion through iconv (see cp932.h). Plain ASCII, by far the most common text
// in addresses, is widened and narrowed directly; cp932 maps 0x00 to 0x7F onto the same code points.
#include "cp932.h"

#include "iconv_converter.h"

namespace harvalo {
namespace {

IconvConverter& decoderFrom(const char* from) {
  if (from[0] == 'C') {
    thread_local IconvConverter cp932(kIconvUtf16, "CP932");
    return cp932;
  }
  thread_local IconvConverter utf8(kIconvUtf16, "UTF-8");
  return utf8;
}

IconvConverter& encoderTo(const char* to) {
  if (to[0] == 'C') {
    thread_local IconvConverter cp932("CP932", kIconvUtf16);
    return cp932;
  }
  thread_local IconvConverter utf8("UTF-8", kIconvUtf16);
  return utf8;
}

bool isAscii(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool isAscii(std::u16string_view text) {
  for (char16_t c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// The single bytes that the table of Windows gives a character of its own and iconv's CP932 does
// not: 80 is U+0080, A0 and FD to FF are U+F8F0 to U+F8F3 (characters for private use).
char16_t windowsSingleByte(unsigned char byte) {
  switch (byte) {
    case 0x80: return 0x0080;
    case 0xA0: return 0xF8F0;
    case 0xFD: return 0xF8F1;
    case 0xFE: return 0xF8F2;
    case 0xFF: return 0xF8F3;
    default: return 0;
  }
}

std::u16string decode(std::string_view bytes, const char* from) {
  if (isAscii(bytes)) return std::u16string(bytes.begin(), bytes.end());
  const bool cp932 = from[0] == 'C';
  std::string wide;
  decoderFrom(from).run(bytes.data(), bytes.size(), wide, [cp932](const char* at, size_t, std::string& out) {
    // A byte that starts no character is one U+FFFD; the byte after it starts afresh.
    char16_t unit = cp932 ? windowsSingleByte(static_cast<unsigned char>(*at)) : 0;
    if (unit == 0) unit = 0xFFFD;
    out.append(reinterpret_cast<const char*>(&unit), sizeof unit);
    return size_t{1};
  });
  return std::u16string(reinterpret_cast<const char16_t*>(wide.data()), wide.size() / 2);
}

// The characters that iconv's CP932 writes as a look-alike and the table of Windows does not hold
// (¢ £ ¥ ¬, the wave dash, the double vertical line, the overline, the minus sign and the em dash):
// written "?", as any other character that cp932 cannot hold, never as another character.
bool isLookAlike(char16_t c) {
  switch (c) {
    case 0x00A2: case 0x00A3: case 0x00A5: case 0x00AC: case 0x2014: case 0x2016: case 0x203E: case 0x2212:
    case 0x301C:
      return true;
    default:
      return false;
  }
}

std::string encode(std::u16string_view original, const char* to) {
  if (isAscii(original)) return std::string(original.begin(), original.end());
  const bool cp932 = to[0] == 'C';
  std::u16string withoutLookAlikes;
  std::u16string_view text = original;
  if (cp932) {
    for (size_t i = 0; i < original.size(); ++i) {
      if (!isLookAlike(original[i])) continue;
      if (withoutLookAlikes.empty()) withoutLookAlikes.assign(original);
      withoutLookAlikes[i] = u'?';
    }
    if (!withoutLookAlikes.empty()) text = withoutLookAlikes;
  }
  std::string out;
  encoderTo(to).run(reinterpret_cast<const char*>(text.data()), text.size() * 2, out,
                    [cp932](const char* at, size_t left, std::string& result) {
                      char16_t unit;
                      std::copy(at, at + 2, reinterpret_cast<char*>(&unit));
                      for (int byte = 0x80; cp932 && byte <= 0xFF; ++byte) {
                        if (windowsSingleByte(static_cast<unsigned char>(byte)) == unit) {
                          result.push_back(static_cast<char>(byte));
                          return size_t{2};
                        }
                      }
                      result.push_back('?');
                      // A surrogate pair is one character: one "?" for both halves.
                      if (unit >= 0xD800 && unit < 0xDC00 && left >= 4) {
                        char16_t next;
                        std::copy(at + 2, at + 4, reinterpret_cast<char*>(&next));
                        if (next >= 0xDC00 && next < 0xE000) return size_t{4};
                      }
                      return left >= 2 ? size_t{2} : left;
                    });
  return out;
}

}  // namespace

std::u16string fromCp932(std::string_view bytes) { return decode(bytes, "CP932"); }
std::string toCp932(std::u16string_view text) { return encode(text, "CP932"); }
std::u16string fromUtf8(std::string_view bytes) { return decode(bytes, "UTF-8"); }
std::string toUtf8(std::u16string_view text) { return encode(text, "UTF-8"); }

}  // namespace harvalo
