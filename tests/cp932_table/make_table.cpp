// Writes the cp932 table of Windows, as its code-page functions define it, into the two files of
// this folder that the cp932 table test reads on every platform:
//   decode.bin  little-endian UTF-16 units: for each byte 00-FF alone, one unit; then for each lead
//               byte (81-9F, E0-FC) and each second byte 00-FF, two units: the pair's character
//               and 0000, or FFFD and the second byte's own unit when the pair is no character
//               (a byte that starts no character never takes the next one with it)
//   encode.bin  for each UTF-16 unit that has a form of its own: the unit (little-endian) and its
//               one or two bytes (the second 00 for one); every other unit is written "?"
// Built with MinGW-w64 and run under Wine (or Windows) by make_table.sh; only for regenerating.
#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

bool isLead(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

wchar_t single(int b) {
  if (isLead(b)) return 0xFFFD;  // a lead byte alone at the end
  const char byte = static_cast<char>(b);
  wchar_t unit = 0;
  return MultiByteToWideChar(932, 0, &byte, 1, &unit, 1) == 1 ? unit : 0xFFFD;
}

void put16(std::vector<unsigned char>& out, unsigned unit) {
  out.push_back(static_cast<unsigned char>(unit & 0xFF));
  out.push_back(static_cast<unsigned char>(unit >> 8));
}

}  // namespace

int main() {
  std::vector<unsigned char> decode;
  for (int b = 0; b < 256; ++b) put16(decode, single(b));
  for (int lead = 0; lead < 256; ++lead) {
    if (!isLead(lead)) continue;
    for (int trail = 0; trail < 256; ++trail) {
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      wchar_t unit = 0;
      if (MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, pair, 2, &unit, 1) == 1) {
        put16(decode, unit);
        put16(decode, 0);
      } else {
        put16(decode, 0xFFFD);
        put16(decode, single(trail));
      }
    }
  }
  std::vector<unsigned char> encode;
  for (unsigned u = 0; u < 0x10000; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    const wchar_t unit = static_cast<wchar_t>(u);
    char bytes[2] = {0, 0};
    BOOL defaulted = FALSE;
    const int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, &unit, 1, bytes, 2, "?", &defaulted);
    if (n < 1 || defaulted) continue;
    put16(encode, u);
    encode.push_back(static_cast<unsigned char>(bytes[0]));
    encode.push_back(static_cast<unsigned char>(n == 2 ? bytes[1] : 0));
  }
  for (auto [name, bytes] : {std::pair{"decode.bin", &decode}, std::pair{"encode.bin", &encode}}) {
    FILE* f = std::fopen(name, "wb");
    if (f == nullptr || std::fwrite(bytes->data(), 1, bytes->size(), f) != bytes->size()) return 1;
    std::fclose(f);
  }
  std::printf("decode.bin %zu bytes, encode.bin %zu bytes\n", decode.size(), encode.size());
  return 0;
}
