// The pictures a stylesheet draws (see css_reader.h): a tokenizer after CSS Syntax Level 3,
// section 4, and a reader of its rules after section 5, both only as far as pictures need.
#include "css_reader.h"

#include "page_encoding.h"
#include "services.h"

namespace harvalo {
namespace {

enum class Type {
  kWhitespace, kIdent, kFunction, kAtKeyword, kHash, kString, kBadString, kUrl, kBadUrl, kDelim,
  kNumber, kPercentage, kDimension, kCdo, kCdc, kColon, kSemicolon, kComma,
  kOpenSquare, kCloseSquare, kOpenParen, kCloseParen, kOpenCurly, kCloseCurly,
};

struct Token {
  Type type;
  std::u16string value;  // an ident's, function's, at-keyword's, hash's, string's or url's; a dimension's unit
  double number = 0;
};

bool isNewline(char16_t c) { return c == u'\n'; }
bool isWhitespace(char16_t c) { return c == u'\n' || c == u'\t' || c == u' '; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(char16_t c) { return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool isLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isIdentStart(char16_t c) { return isLetter(c) || c >= 0x80 || c == u'_'; }
bool isIdentCharacter(char16_t c) { return isIdentStart(c) || isDigit(c) || c == u'-'; }
bool isNonPrintable(char16_t c) { return c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1F) || c == 0x7F; }
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

std::u16string lowered(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = lower(c);
  return out;
}

class Tokenizer {
 public:
  explicit Tokenizer(std::u16string_view css) {
    // Preprocessing: CR LF, CR and FF are LF; NUL is U+FFFD.
    s_.reserve(css.size());
    for (size_t i = 0; i < css.size(); ++i) {
      const char16_t c = css[i];
      if (c == u'\r') {
        s_.push_back(u'\n');
        if (i + 1 < css.size() && css[i + 1] == u'\n') ++i;
      } else if (c == u'\f') {
        s_.push_back(u'\n');
      } else {
        s_.push_back(c == u'\0' ? u'\uFFFD' : c);
      }
    }
  }

  std::vector<Token> run(EventPump* events) {
    std::vector<Token> tokens;
    size_t nextYield = 0;
    while (skipComments(), at_ < s_.size()) {
      if (events != nullptr && at_ >= nextYield) {
        nextYield = at_ + 16384;
        events->yieldEvents();
      }
      tokens.push_back(token());
    }
    return tokens;
  }

 private:
  char16_t peek(size_t ahead = 0) const { return at_ + ahead < s_.size() ? s_[at_ + ahead] : u'\0'; }
  bool atEnd(size_t ahead = 0) const { return at_ + ahead >= s_.size(); }

  void skipComments() {
    while (s_.compare(at_, 2, u"/*") == 0) {
      const size_t end = s_.find(u"*/", at_ + 2);
      at_ = end == std::u16string::npos ? s_.size() : end + 2;
    }
  }

  bool validEscape(size_t ahead) const { return peek(ahead) == u'\\' && !atEnd(ahead + 1) && !isNewline(peek(ahead + 1)); }
  bool startsIdent(size_t ahead) const {
    const char16_t c = peek(ahead);
    if (atEnd(ahead)) return false;
    if (c == u'-') {
      return (!atEnd(ahead + 1) && (isIdentStart(peek(ahead + 1)) || peek(ahead + 1) == u'-')) || validEscape(ahead + 1);
    }
    if (isIdentStart(c)) return true;
    return validEscape(ahead);
  }
  bool startsNumber(size_t ahead) const {
    const char16_t c = peek(ahead);
    if (c == u'+' || c == u'-') {
      return isDigit(peek(ahead + 1)) || (peek(ahead + 1) == u'.' && isDigit(peek(ahead + 2)));
    }
    if (c == u'.') return isDigit(peek(ahead + 1));
    return isDigit(c) && !atEnd(ahead);
  }

  // After a "\": the code point it stands for.
  void escaped(std::u16string& out) {
    if (atEnd()) {
      out.push_back(u'\uFFFD');
      return;
    }
    if (isHexDigit(peek())) {
      uint32_t value = 0;
      for (int n = 0; n < 6 && isHexDigit(peek()); ++n, ++at_) {
        const char16_t c = peek();
        value = value * 16 + static_cast<uint32_t>(isDigit(c) ? c - u'0' : lower(c) - u'a' + 10);
      }
      if (isWhitespace(peek())) ++at_;
      if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = 0xFFFD;
      appendCodePoint(out, value);
      return;
    }
    out.push_back(s_[at_++]);
  }

  std::u16string name() {
    std::u16string out;
    for (;;) {
      if (!atEnd() && isIdentCharacter(peek())) {
        out.push_back(s_[at_++]);
      } else if (validEscape(0)) {
        ++at_;
        escaped(out);
      } else {
        return out;
      }
    }
  }

  double number() {
    const size_t from = at_;
    if (peek() == u'+' || peek() == u'-') ++at_;
    while (isDigit(peek())) ++at_;
    if (peek() == u'.' && isDigit(peek(1))) {
      ++at_;
      while (isDigit(peek())) ++at_;
    }
    if ((peek() == u'e' || peek() == u'E') &&
        (isDigit(peek(1)) || ((peek(1) == u'+' || peek(1) == u'-') && isDigit(peek(2))))) {
      at_ += 2;
      while (isDigit(peek())) ++at_;
    }
    std::string ascii;
    for (size_t i = from; i < at_; ++i) ascii.push_back(static_cast<char>(s_[i]));
    // Read with "." as the decimal point, whatever the locale.
    double value = 0, scale = 1, sign = 1;
    size_t i = 0;
    if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) sign = ascii[i++] == '-' ? -1 : 1;
    for (; i < ascii.size() && ascii[i] >= '0' && ascii[i] <= '9'; ++i) value = value * 10 + (ascii[i] - '0');
    if (i < ascii.size() && ascii[i] == '.') {
      for (++i; i < ascii.size() && ascii[i] >= '0' && ascii[i] <= '9'; ++i) value += (ascii[i] - '0') * (scale /= 10);
    }
    if (i < ascii.size() && (ascii[i] == 'e' || ascii[i] == 'E')) {
      ++i;
      int exponentSign = 1, exponent = 0;
      if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) exponentSign = ascii[i++] == '-' ? -1 : 1;
      for (; i < ascii.size() && exponent < 400; ++i) exponent = exponent * 10 + (ascii[i] - '0');
      for (int e = 0; e < exponent; ++e) value = exponentSign > 0 ? value * 10 : value / 10;
    }
    return sign * value;
  }

  Token numeric() {
    Token t{Type::kNumber, u"", number()};
    if (startsIdent(0)) {
      t.type = Type::kDimension;
      t.value = name();
    } else if (peek() == u'%') {
      ++at_;
      t.type = Type::kPercentage;
    }
    return t;
  }

  Token string(char16_t quote) {
    Token t{Type::kString, u""};
    for (;;) {
      if (atEnd()) return t;
      const char16_t c = s_[at_];
      if (c == quote) {
        ++at_;
        return t;
      }
      if (isNewline(c)) return Token{Type::kBadString, u""};  // the newline is not taken
      ++at_;
      if (c == u'\\') {
        if (atEnd()) continue;
        if (isNewline(peek())) {
          ++at_;  // a line continued
        } else {
          escaped(t.value);
        }
      } else {
        t.value.push_back(c);
      }
    }
  }

  // After "url(" and its whitespace, an address not in quotes.
  Token url() {
    Token t{Type::kUrl, u""};
    for (;;) {
      if (atEnd()) return t;
      const char16_t c = s_[at_++];
      if (c == u')') return t;
      if (isWhitespace(c)) {
        while (isWhitespace(peek())) ++at_;
        if (atEnd() || peek() == u')') {
          if (!atEnd()) ++at_;
          return t;
        }
        return badUrl();
      }
      if (c == u'"' || c == u'\'' || c == u'(' || isNonPrintable(c)) return badUrl();
      if (c == u'\\') {
        --at_;
        if (!validEscape(0)) return badUrl();
        ++at_;
        escaped(t.value);
        continue;
      }
      t.value.push_back(c);
    }
  }
  Token badUrl() {
    while (!atEnd()) {
      if (peek() == u')') {
        ++at_;
        break;
      }
      if (validEscape(0)) at_ += 2;
      else ++at_;
    }
    return Token{Type::kBadUrl, u""};
  }

  Token identLike() {
    std::u16string n = name();
    if (lowered(n) == u"url" && peek() == u'(') {
      ++at_;
      while (isWhitespace(peek()) && isWhitespace(peek(1))) ++at_;
      const char16_t next = isWhitespace(peek()) ? peek(1) : peek();
      if (next == u'"' || next == u'\'') return Token{Type::kFunction, std::move(n)};
      while (isWhitespace(peek())) ++at_;
      return url();
    }
    if (peek() == u'(') {
      ++at_;
      return Token{Type::kFunction, std::move(n)};
    }
    return Token{Type::kIdent, std::move(n)};
  }

  Token token() {
    const char16_t c = s_[at_];
    if (isWhitespace(c)) {
      while (isWhitespace(peek())) ++at_;
      return Token{Type::kWhitespace, u""};
    }
    if (c == u'"' || c == u'\'') {
      ++at_;
      return string(c);
    }
    if (isDigit(c)) return numeric();
    if (isIdentStart(c)) return identLike();
    switch (c) {
      case u'#':
        if (isIdentCharacter(peek(1)) || validEscape(1)) {
          ++at_;
          return Token{Type::kHash, name()};
        }
        break;
      case u'(': ++at_; return Token{Type::kOpenParen, u""};
      case u')': ++at_; return Token{Type::kCloseParen, u""};
      case u'[': ++at_; return Token{Type::kOpenSquare, u""};
      case u']': ++at_; return Token{Type::kCloseSquare, u""};
      case u'{': ++at_; return Token{Type::kOpenCurly, u""};
      case u'}': ++at_; return Token{Type::kCloseCurly, u""};
      case u',': ++at_; return Token{Type::kComma, u""};
      case u':': ++at_; return Token{Type::kColon, u""};
      case u';': ++at_; return Token{Type::kSemicolon, u""};
      case u'+':
      case u'.':
        if (startsNumber(0)) return numeric();
        break;
      case u'-':
        if (startsNumber(0)) return numeric();
        if (peek(1) == u'-' && peek(2) == u'>') {
          at_ += 3;
          return Token{Type::kCdc, u""};
        }
        if (startsIdent(0)) return identLike();
        break;
      case u'<':
        if (s_.compare(at_, 4, u"<!--") == 0) {
          at_ += 4;
          return Token{Type::kCdo, u""};
        }
        break;
      case u'@':
        if (startsIdent(1)) {
          ++at_;
          return Token{Type::kAtKeyword, name()};
        }
        break;
      case u'\\':
        if (validEscape(0)) return identLike();
        break;
      default:
        break;
    }
    ++at_;
    return Token{Type::kDelim, std::u16string(1, c)};
  }

  std::u16string s_;
  size_t at_ = 0;
};

// What draws a picture.
bool drawsPictures(const std::u16string& property) {
  for (std::u16string_view p : {u"background", u"background-image", u"border-image", u"border-image-source",
                                u"list-style", u"list-style-image", u"content"}) {
    if (property == p) return true;
  }
  return false;
}

// Rules that hold rules, whose blocks are read as the stylesheet's own.
bool holdsRules(const std::u16string& atRule) {
  for (std::u16string_view name : {u"media", u"supports", u"layer", u"container", u"document", u"-moz-document",
                                   u"scope", u"starting-style"}) {
    if (atRule == name) return true;
  }
  return false;
}

// The resolution of an image-set() option, in dots per pixel.
std::optional<double> resolutionOf(const Token& t) {
  if (t.type != Type::kDimension) return std::nullopt;
  const std::u16string unit = lowered(t.value);
  if (unit == u"x" || unit == u"dppx") return t.number;
  if (unit == u"dpi") return t.number / 96;
  if (unit == u"dpcm") return t.number * 2.54 / 96;
  return std::nullopt;
}

class Reader {
 public:
  Reader(std::vector<Token> tokens, std::vector<CssItem>& items) : t_(std::move(tokens)), items_(items) {}

  void stylesheet() { rules(t_.size(), true, 0); }
  void declarationsOnly() { declarations(0, t_.size(), 0); }

 private:
  bool is(size_t i, Type type) const { return i < t_.size() && t_[i].type == type; }

  static std::optional<Type> closeOf(Type open) {
    switch (open) {
      case Type::kOpenCurly: return Type::kCloseCurly;
      case Type::kOpenSquare: return Type::kCloseSquare;
      case Type::kOpenParen:
      case Type::kFunction: return Type::kCloseParen;
      default: return std::nullopt;
    }
  }

  // The index just past the component value at `i` (a block or a function to its matching end,
  // however deep it nests).
  size_t pastComponent(size_t i, size_t end) const {
    const std::optional<Type> first = closeOf(t_[i].type);
    if (!first) return i + 1;
    std::vector<Type> closes{*first};
    for (size_t j = i + 1; j < end; ++j) {
      const Type type = t_[j].type;
      if (type == closes.back()) {
        closes.pop_back();
        if (closes.empty()) return j + 1;
      } else if (const std::optional<Type> close = closeOf(type)) {
        closes.push_back(*close);
      }
    }
    return end;
  }

  // Rules and functions nested deeper than this are not read (a page cannot make the reader's
  // stack run out).
  static constexpr int kDeepest = 32;

  // A list of rules from `at_` up to `end` (a "}" or the stylesheet's end).
  void rules(size_t end, bool topLevel, int depth) {
    while (at_ < end) {
      const Type type = t_[at_].type;
      if (type == Type::kWhitespace || ((type == Type::kCdo || type == Type::kCdc) && topLevel)) {
        ++at_;
      } else if (type == Type::kAtKeyword) {
        atRule(end, depth);
      } else {
        qualifiedRule(end, depth);
      }
    }
  }

  // An at-rule at `at_`: its prelude to ";" or its block.
  void atRule(size_t end, int depth) {
    const std::u16string name = lowered(t_[at_].value);
    const size_t preludeFrom = ++at_;
    while (at_ < end && !is(at_, Type::kSemicolon) && !is(at_, Type::kOpenCurly)) at_ = pastComponent(at_, end);
    const size_t preludeTo = at_;
    if (name == u"import" && importsAllowed_) {
      for (size_t i = preludeFrom; i < preludeTo; ++i) {
        if (is(i, Type::kUrl) || is(i, Type::kString)) {
          items_.push_back(CssImport{t_[i].value});
          break;
        }
        if (is(i, Type::kFunction) && lowered(t_[i].value) == u"url") {
          if (std::optional<std::u16string> u = urlFunction(i, preludeTo)) items_.push_back(CssImport{*u});
          break;
        }
        if (!is(i, Type::kWhitespace)) break;
      }
    } else if (name != u"charset" && name != u"layer" && name != u"import") {
      importsAllowed_ = false;
    }
    if (is(at_, Type::kSemicolon)) {
      ++at_;
      return;
    }
    if (at_ >= end) return;
    const size_t blockEnd = pastComponent(at_, end);  // just past its "}"
    if (holdsRules(name) && depth < kDeepest) {
      ++at_;
      rules(blockEnd - (is(blockEnd - 1, Type::kCloseCurly) ? 1 : 0), false, depth + 1);
    }
    at_ = blockEnd;
  }

  void qualifiedRule(size_t end, int depth) {
    importsAllowed_ = false;
    while (at_ < end && !is(at_, Type::kOpenCurly)) at_ = pastComponent(at_, end);
    if (at_ >= end) return;
    const size_t blockEnd = pastComponent(at_, end);
    declarations(at_ + 1, blockEnd - (is(blockEnd - 1, Type::kCloseCurly) ? 1 : 0), depth + 1);
    at_ = blockEnd;
  }

  // The declarations of a block [from, to), and the rules nested in it.
  void declarations(size_t from, size_t to, int depth) {
    if (depth > kDeepest) return;
    size_t i = from;
    while (i < to) {
      if (is(i, Type::kWhitespace) || is(i, Type::kSemicolon)) {
        ++i;
        continue;
      }
      // One item: to a ";" at this depth, or through a block (a nested rule or at-rule).
      size_t j = i;
      bool block = false;
      while (j < to && !is(j, Type::kSemicolon)) {
        if (is(j, Type::kOpenCurly)) {
          block = true;
          break;
        }
        j = pastComponent(j, to);
      }
      if (block) {
        const size_t blockEnd = pastComponent(j, to);
        declarations(j + 1, blockEnd - (is(blockEnd - 1, Type::kCloseCurly) ? 1 : 0), depth + 1);
        i = blockEnd;
        continue;
      }
      if (is(i, Type::kIdent)) {
        size_t colon = i + 1;
        while (is(colon, Type::kWhitespace)) ++colon;
        if (is(colon, Type::kColon) && drawsPictures(lowered(t_[i].value))) pictures(colon + 1, j, 0);
      }
      i = j;
    }
  }

  // The address of "url(" followed by a string, at `i`.
  std::optional<std::u16string> urlFunction(size_t i, size_t end) const {
    size_t j = i + 1;
    while (j < end && is(j, Type::kWhitespace)) ++j;
    if (is(j, Type::kString)) return t_[j].value;
    return std::nullopt;
  }

  // The pictures of a value [from, to).
  void pictures(size_t from, size_t to, int depth) {
    for (size_t i = from; i < to;) {
      const Token& t = t_[i];
      if (t.type == Type::kUrl) {
        items_.push_back(CssImage{{{t.value, 1}}, false});
      } else if (t.type == Type::kFunction) {
        const std::u16string name = lowered(t.value);
        const size_t past = pastComponent(i, to);
        if (name == u"url") {
          if (std::optional<std::u16string> u = urlFunction(i, past)) items_.push_back(CssImage{{{*u, 1}}, false});
        } else if (name == u"image-set" || name == u"-webkit-image-set") {
          imageSet(i + 1, past - (is(past - 1, Type::kCloseParen) ? 1 : 0));
        } else if (depth < kDeepest) {
          pictures(i + 1, past, depth + 1);  // a function that holds pictures (cross-fade …)
        }
        i = past;
        continue;
      }
      ++i;
    }
  }

  // The options of an image-set() [from, to), separated by commas.
  void imageSet(size_t from, size_t to) {
    CssImage image;
    image.imageSet = true;
    std::optional<CssImageOption> option;
    for (size_t i = from; i <= to;) {
      if (i == to || is(i, Type::kComma)) {
        if (option) image.options.push_back(std::move(*option));
        option.reset();
        ++i;
        continue;
      }
      const Token& t = t_[i];
      if (!option && (t.type == Type::kUrl || t.type == Type::kString)) {
        option = CssImageOption{t.value, 1};
      } else if (!option && t.type == Type::kFunction && lowered(t.value) == u"url") {
        if (std::optional<std::u16string> u = urlFunction(i, to)) option = CssImageOption{*u, 1};
      } else if (option) {
        if (std::optional<double> r = resolutionOf(t)) option->resolution = *r;
      }
      i = pastComponent(i, to);
    }
    if (!image.options.empty()) items_.push_back(std::move(image));
  }

  std::vector<Token> t_;
  size_t at_ = 0;
  std::vector<CssItem>& items_;
  bool importsAllowed_ = true;  // no rule but @charset, @layer and @import has come yet
};

}  // namespace

std::vector<CssItem> readStylesheet(std::u16string_view css, EventPump& events) {
  std::vector<CssItem> items;
  Reader(Tokenizer(css).run(&events), items).stylesheet();
  return items;
}

std::vector<CssItem> readStyleAttribute(std::u16string_view declarations) {
  std::vector<CssItem> items;
  Reader(Tokenizer(declarations).run(nullptr), items).declarationsOnly();
  return items;
}

std::u16string decodeStylesheet(std::string_view bytes, std::string_view contentType,
                                std::optional<TextEncoding> environment) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return decodeText(bytes.substr(3), TextEncoding::kUtf8);
  if (bytes.substr(0, 2) == "\xFE\xFF") return decodeText(bytes.substr(2), TextEncoding::kUtf16Be);
  if (bytes.substr(0, 2) == "\xFF\xFE") return decodeText(bytes.substr(2), TextEncoding::kUtf16Le);
  std::optional<TextEncoding> encoding = charsetOfContentType(contentType);
  constexpr std::string_view kCharset = "@charset \"";
  if (!encoding && bytes.substr(0, kCharset.size()) == kCharset) {
    const size_t end = bytes.find("\";", kCharset.size());
    if (end != std::string_view::npos && end - kCharset.size() <= 64) {
      encoding = encodingOfLabel(bytes.substr(kCharset.size(), end - kCharset.size()));
      if (encoding == TextEncoding::kUtf16Be || encoding == TextEncoding::kUtf16Le) encoding = TextEncoding::kUtf8;
    }
  }
  if (!encoding) encoding = environment;
  return decodeText(bytes, encoding.value_or(TextEncoding::kUtf8));
}

}  // namespace harvalo
