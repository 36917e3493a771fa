// Names on disk a user can read (see readable_name.h).
#include "readable_name.h"

#include <optional>
#include <vector>

#include "cp932.h"

namespace harvalo {
namespace {

int hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// One byte of an escaped text and what stood for it there ("%E5", or "L").
struct Byte {
  unsigned char value;
  std::u16string_view written;
};

// The length of the UTF-8 character that starts at `at`, when it is one; 0 when it is none.
size_t utf8Character(const std::vector<Byte>& bytes, size_t at) {
  const unsigned char b = bytes[at].value;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) length = 2;
  else if (b == 0xE0) length = 3, low = 0xA0;
  else if (b == 0xED) length = 3, high = 0x9F;
  else if (b >= 0xE1 && b <= 0xEF) length = 3;
  else if (b == 0xF0) length = 4, low = 0x90;
  else if (b == 0xF4) length = 4, high = 0x8F;
  else if (b >= 0xF1 && b <= 0xF3) length = 4;
  else return 0;
  if (at + length > bytes.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char c = bytes[at + k].value;
    if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return 0;
  }
  return length;
}

std::string valuesOf(const std::vector<Byte>& bytes, size_t from, size_t count) {
  std::string values;
  for (size_t i = from; i < from + count; ++i) values.push_back(static_cast<char>(bytes[i].value));
  return values;
}

// A run of bytes decoded in `encoding`, each that starts no character as written.
std::u16string decodedRun(const std::vector<Byte>& bytes, TextEncoding encoding) {
  std::u16string out;
  if (encoding == TextEncoding::kUtf8 || encoding == TextEncoding::kShiftJis) {
    for (size_t i = 0; i < bytes.size();) {
      size_t length;
      std::u16string decoded;
      if (encoding == TextEncoding::kUtf8) {
        length = utf8Character(bytes, i);
        if (length != 0) decoded = fromUtf8(valuesOf(bytes, i, length));
      } else {
        const unsigned char b = bytes[i].value;
        length = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && i + 1 < bytes.size() ? 2 : 1;
        decoded = fromCp932(valuesOf(bytes, i, length));
        if (decoded.find(u'\uFFFD') != std::u16string::npos) length = 0;
      }
      if (length == 0) {
        out += bytes[i].written;
        ++i;
      } else {
        out += decoded;
        i += length;
      }
    }
    return out;
  }
  // Any other encoding: the run as one, or as written when any of it is no character.
  const std::u16string decoded = decodeText(valuesOf(bytes, 0, bytes.size()), encoding);
  if (decoded.find(u'\uFFFD') == std::u16string::npos) return decoded;
  for (const Byte& b : bytes) out += b.written;
  return out;
}

// "&#N;" and "&#xN;" as their characters.
std::u16string withReferencesDecoded(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 2 < text.size() && text[i + 1] == u'#') {
      size_t j = i + 2;
      const bool hex = text[j] == u'x' || text[j] == u'X';
      if (hex) ++j;
      uint32_t value = 0;
      const size_t digits = j;
      for (; j < text.size() && hexValue(text[j]) >= 0 && (hex || text[j] <= u'9') && value <= 0x10FFFF; ++j) {
        value = value * (hex ? 16 : 10) + static_cast<uint32_t>(hexValue(text[j]));
      }
      if (j > digits && j < text.size() && text[j] == u';' && value != 0 && value <= 0x10FFFF &&
          (value < 0xD800 || value > 0xDFFF)) {
        appendCodePoint(out, value);
        i = j;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

bool isRefused(char16_t c) {
  if (c < 0x20 || c == 0x7F) return true;
  for (char16_t r : std::u16string_view(u"<>:\"/\\|?*")) {
    if (c == r) return true;
  }
  return false;
}

}  // namespace

std::u16string decodedNameText(std::u16string_view text, TextEncoding encoding) {
  std::u16string out;
  std::vector<Byte> run;  // the bytes since the last character that is no byte (not ASCII)
  const auto flush = [&] {
    if (!run.empty()) out += decodedRun(run, encoding);
    run.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      run.push_back({static_cast<unsigned char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])), text.substr(i, 3)});
      i += 2;
    } else if (c < 0x80) {
      run.push_back({static_cast<unsigned char>(c), text.substr(i, 1)});
    } else {
      flush();
      out.push_back(c);
    }
  }
  flush();
  return withReferencesDecoded(out);
}

std::u16string withAcceptedCharacters(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out) {
    if (isRefused(c)) c = u'_';
  }
  for (size_t i = out.size(); i > 0 && (out[i - 1] == u'.' || out[i - 1] == u' '); --i) out[i - 1] = u'_';
  return out;
}

bool fitsEveryFileSystem(std::u16string_view name) { return toUtf8(name).size() <= kLongestNameBytes; }

size_t suffixStart(std::u16string_view name) {
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos || dot + 1 == name.size()) return name.size();
  for (size_t i = dot + 1; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return name.size();
  }
  return dot;
}

std::u16string fittedName(std::u16string_view name, std::u16string_view end) {
  const size_t suffix = suffixStart(name);
  std::u16string stem(name.substr(0, suffix));
  const std::u16string after = std::u16string(end) + std::u16string(name.substr(suffix));
  // A stem of more units than a name may hold bytes cannot fit: cut at once (a link of megabytes).
  if (stem.size() > kLongestNameBytes) {
    stem.resize(kLongestNameBytes);
    if (stem.back() >= 0xD800 && stem.back() <= 0xDBFF) stem.pop_back();
  }
  while (!fitsEveryFileSystem(stem + after) && !stem.empty()) {
    stem.pop_back();
    // Never half a character outside the basic plane.
    if (!stem.empty() && stem.back() >= 0xD800 && stem.back() <= 0xDBFF) stem.pop_back();
  }
  return stem + after;
}

}  // namespace harvalo
