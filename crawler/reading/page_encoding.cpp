// The encoding a page is written in (see page_encoding.h).
#include "page_encoding.h"

#include <vector>

#include "html_tags.h"

namespace harvalo {
namespace {

bool isSpaceByte(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithIgnoringCase(std::string_view text, size_t at, std::string_view lowerPrefix) {
  if (text.size() - at < lowerPrefix.size()) return false;
  for (size_t i = 0; i < lowerPrefix.size(); ++i) {
    if (lowerByte(text[at + i]) != lowerPrefix[i]) return false;
  }
  return true;
}

// The prescan over the first bytes of a page; running past their end ends it with nothing.
class Prescan {
 public:
  explicit Prescan(std::string_view head) : s_(head) {}

  std::optional<TextEncoding> run() {
    while (at_ < s_.size()) {
      if (s_.compare(at_, 4, "<!--") == 0) {
        // To the end of the first "-->" after "<!--" (its "--" may be the opening's own: "<!-->").
        const size_t end = s_.find("-->", at_ + 2);
        if (end == std::string_view::npos) return std::nullopt;
        at_ = end + 2;
      } else if (startsWithIgnoringCase(s_, at_, "<meta") && at_ + 5 < s_.size() &&
                 (isSpaceByte(s_[at_ + 5]) || s_[at_ + 5] == '/')) {
        at_ += 5;
        const Meta found = meta();
        if (found.what == Meta::kBytesEnded) return std::nullopt;
        if (found.what == Meta::kNames) return found.encoding;
      } else if (s_[at_] == '<' && at_ + 1 < s_.size() &&
                 (isAsciiLetter(s_[at_ + 1]) ||
                  (s_[at_ + 1] == '/' && at_ + 2 < s_.size() && isAsciiLetter(s_[at_ + 2])))) {
        // Another tag: past its name and its attributes.
        while (at_ < s_.size() && !isSpaceByte(s_[at_]) && s_[at_] != '>') ++at_;
        if (at_ >= s_.size()) return std::nullopt;
        for (;;) {
          std::optional<Attribute> a = attribute();
          if (!a) return std::nullopt;
          if (!a->found) break;
        }
      } else if (s_.compare(at_, 2, "<!") == 0 || s_.compare(at_, 2, "</") == 0 || s_.compare(at_, 2, "<?") == 0) {
        const size_t end = s_.find('>', at_ + 2);
        if (end == std::string_view::npos) return std::nullopt;
        at_ = end;
      }
      ++at_;
    }
    return std::nullopt;
  }

 private:
  struct Attribute {
    bool found = false;  // false: the tag's ">" came first
    std::string name, value;
  };

  // The standard's "get an attribute"; nothing when the bytes end first.
  std::optional<Attribute> attribute() {
    while (at_ < s_.size() && (isSpaceByte(s_[at_]) || s_[at_] == '/')) ++at_;
    if (at_ >= s_.size()) return std::nullopt;
    Attribute a;
    if (s_[at_] == '>') return a;
    a.found = true;
    for (;; ++at_) {
      if (at_ >= s_.size()) return std::nullopt;
      const char c = s_[at_];
      if (c == '=' && !a.name.empty()) {
        ++at_;
        return valueOf(std::move(a));
      }
      if (isSpaceByte(c)) break;
      if (c == '/' || c == '>') return a;
      a.name.push_back(lowerByte(c));
    }
    while (at_ < s_.size() && isSpaceByte(s_[at_])) ++at_;
    if (at_ >= s_.size()) return std::nullopt;
    if (s_[at_] != '=') return a;
    ++at_;
    return valueOf(std::move(a));
  }

  std::optional<Attribute> valueOf(Attribute a) {
    while (at_ < s_.size() && isSpaceByte(s_[at_])) ++at_;
    if (at_ >= s_.size()) return std::nullopt;
    const char c = s_[at_];
    if (c == '"' || c == '\'') {
      for (++at_; at_ < s_.size(); ++at_) {
        if (s_[at_] == c) {
          ++at_;
          return a;
        }
        a.value.push_back(lowerByte(s_[at_]));
      }
      return std::nullopt;
    }
    if (c == '>') return a;
    for (; at_ < s_.size(); ++at_) {
      if (isSpaceByte(s_[at_]) || s_[at_] == '>') return a;
      a.value.push_back(lowerByte(s_[at_]));
    }
    return std::nullopt;
  }

  // What a <meta> says, read from the byte after "<meta".
  struct Meta {
    enum What { kNames, kNothing, kBytesEnded } what;
    TextEncoding encoding = TextEncoding::kUtf8;
  };
  Meta meta() {
    std::vector<std::string> names;
    bool gotPragma = false;
    enum class Pragma { kUnknown, kNeeded, kNotNeeded } needPragma = Pragma::kUnknown;
    std::optional<TextEncoding> charset;
    bool charsetFailed = false;
    for (;;) {
      std::optional<Attribute> a = attribute();
      if (!a) return {Meta::kBytesEnded};
      if (!a->found) break;
      bool seen = false;
      for (const std::string& n : names) seen = seen || n == a->name;
      if (seen) continue;
      names.push_back(a->name);
      if (a->name == "http-equiv") {
        if (a->value == "content-type") gotPragma = true;
      } else if (a->name == "content") {
        if (!charset && !charsetFailed) {
          if (std::optional<TextEncoding> e = charsetOfMetaContent(a->value)) {
            charset = e;
            needPragma = Pragma::kNeeded;
          }
        }
      } else if (a->name == "charset" && !charset && !charsetFailed) {
        charset = encodingOfLabel(a->value);
        charsetFailed = !charset;
        needPragma = Pragma::kNotNeeded;
      }
    }
    if (needPragma == Pragma::kUnknown || (needPragma == Pragma::kNeeded && !gotPragma) || !charset) {
      return {Meta::kNothing};
    }
    if (*charset == TextEncoding::kUtf16Be || *charset == TextEncoding::kUtf16Le) return {Meta::kNames, TextEncoding::kUtf8};
    if (*charset == TextEncoding::kXUserDefined) return {Meta::kNames, TextEncoding::kWindows1252};
    return {Meta::kNames, *charset};
  }

 public:
  // The standard's "extracting a character encoding from a meta element", from a content value.
  static std::optional<TextEncoding> charsetOfMetaContent(std::string_view s) {
    size_t at = 0;
    for (;;) {
      size_t found = std::string_view::npos;
      for (size_t i = at; i + 7 <= s.size(); ++i) {
        if (startsWithIgnoringCase(s, i, "charset")) {
          found = i;
          break;
        }
      }
      if (found == std::string_view::npos) return std::nullopt;
      at = found + 7;
      while (at < s.size() && isSpaceByte(s[at])) ++at;
      if (at >= s.size() || s[at] != '=') continue;  // the loop looks again from here
      ++at;
      while (at < s.size() && isSpaceByte(s[at])) ++at;
      if (at >= s.size()) return std::nullopt;
      const char c = s[at];
      if (c == '"' || c == '\'') {
        const size_t end = s.find(c, at + 1);
        if (end == std::string_view::npos) return std::nullopt;
        return encodingOfLabel(s.substr(at + 1, end - at - 1));
      }
      size_t end = at;
      while (end < s.size() && !isSpaceByte(s[end]) && s[end] != ';') ++end;
      return encodingOfLabel(s.substr(at, end - at));
    }
  }

 private:
  std::string_view s_;
  size_t at_ = 0;
};

}  // namespace

std::optional<TextEncoding> charsetOfContentType(std::string_view contentType) {
  // Past the type and subtype, the parameters: ";" name "=" value, a value quoted or not.
  size_t at = contentType.find(';');
  while (at != std::string_view::npos && at < contentType.size()) {
    ++at;
    while (at < contentType.size() && isSpaceByte(contentType[at])) ++at;
    size_t nameEnd = at;
    while (nameEnd < contentType.size() && contentType[nameEnd] != '=' && contentType[nameEnd] != ';') ++nameEnd;
    std::string name;
    for (char c : contentType.substr(at, nameEnd - at)) name.push_back(lowerByte(c));
    if (nameEnd >= contentType.size() || contentType[nameEnd] == ';') {
      at = nameEnd;
      continue;
    }
    at = nameEnd + 1;
    std::string value;
    if (at < contentType.size() && contentType[at] == '"') {
      for (++at; at < contentType.size() && contentType[at] != '"'; ++at) {
        if (contentType[at] == '\\' && at + 1 < contentType.size()) ++at;
        value.push_back(contentType[at]);
      }
      at = contentType.find(';', at);
    } else {
      const size_t end = contentType.find(';', at);
      value = std::string(contentType.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
      at = end;
    }
    if (name == "charset") return encodingOfLabel(value);
  }
  return std::nullopt;
}

std::optional<TextEncoding> prescanForMeta(std::string_view head) {
  return Prescan(head.substr(0, kPrescanBytes)).run();
}

bool isValidUtf8(std::string_view bytes, bool cut) {
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
    if (b >= 0xC2 && b <= 0xDF) length = 2;
    else if (b == 0xE0) length = 3, low = 0xA0;
    else if (b == 0xED) length = 3, high = 0x9F;  // no surrogates
    else if (b >= 0xE1 && b <= 0xEF) length = 3;
    else if (b == 0xF0) length = 4, low = 0x90;
    else if (b == 0xF4) length = 4, high = 0x8F;
    else if (b >= 0xF1 && b <= 0xF3) length = 4;
    else return false;
    for (size_t k = 1; k < length; ++k) {
      if (i + k >= n) return cut;  // the body ends inside the character
      const auto c = static_cast<unsigned char>(bytes[i + k]);
      if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

SniffedEncoding sniffPageEncoding(std::string_view body, std::string_view contentType, bool cut) {
  if (body.substr(0, 3) == "\xEF\xBB\xBF") return {TextEncoding::kUtf8, 3};
  if (body.substr(0, 2) == "\xFE\xFF") return {TextEncoding::kUtf16Be, 2};
  if (body.substr(0, 2) == "\xFF\xFE") return {TextEncoding::kUtf16Le, 2};
  if (std::optional<TextEncoding> e = charsetOfContentType(contentType)) return {*e, 0};
  if (std::optional<TextEncoding> e = prescanForMeta(body)) return {*e, 0};
  if (isValidUtf8(body, cut)) return {TextEncoding::kUtf8, 0};
  return {TextEncoding::kShiftJis, 0};
}

PageText readPageText(std::string_view body, std::string_view contentType, bool cut) {
  const SniffedEncoding sniffed = sniffPageEncoding(body, contentType, cut);
  PageText page;
  page.encoding = sniffed.encoding;
  std::string_view text = body.substr(sniffed.bomLength);
  // A character the page limit cut in two is no character of the page.
  if (cut && sniffed.encoding == TextEncoding::kUtf8) {
    size_t keep = text.size();
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
      const auto b = static_cast<unsigned char>(text[text.size() - back]);
      if ((b & 0xC0) == 0x80) continue;
      const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      if (length > back) keep = text.size() - back;
      break;
    }
    text = text.substr(0, keep);
  }
  page.text = decodeText(text, sniffed.encoding);
  // The tokenizer's preprocessing, done here in place, so that the page's readers read this text
  // where it lies instead of a copy of it.
  makeLineEndsLf(page.text);
  return page;
}

}  // namespace harvalo
