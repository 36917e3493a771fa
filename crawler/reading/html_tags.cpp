// The tags of a page (see html_tags.h).
#include "html_tags.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "services.h"
#include "text_encoding.h"

namespace harvalo {
namespace {

struct NamedReference {
  std::u16string_view name;  // without its "&"
  std::u16string_view characters;
};

constexpr NamedReference kNamedReferences[] = {
#include "html_entities.inc"
};
constexpr size_t kLongestName = 32;

bool isAsciiAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiAlphanumeric(char16_t c) { return isAsciiAlpha(c) || (c >= u'0' && c <= u'9'); }
bool isWhitespace(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\f' || c == u' '; }
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

const NamedReference* findNamed(std::u16string_view name) {
  const auto* end = std::end(kNamedReferences);
  const auto* found = std::lower_bound(std::begin(kNamedReferences), end, name,
                                       [](const NamedReference& r, std::u16string_view n) { return r.name < n; });
  return found != end && found->name == name ? found : nullptr;
}

// What a numeric reference to 80 to 9F stands for: the characters of windows-1252 there.
constexpr std::array<char16_t, 32> kWindows1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// A numeric reference at `text` (just after "&#"): the characters it stands for appended to `out`,
// and how many characters it took; 0 when there are no digits (then it is no reference).
size_t numericReference(std::u16string_view text, std::u16string& out) {
  size_t i = 0;
  const bool hex = i < text.size() && (text[i] == u'x' || text[i] == u'X');
  if (hex) ++i;
  const size_t digitsFrom = i;
  uint32_t value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    uint32_t digit;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else break;
    value = std::min<uint32_t>(value * (hex ? 16 : 10) + digit, 0x110000);  // past the last code point stays past it
  }
  if (i == digitsFrom) return 0;
  if (i < text.size() && text[i] == u';') ++i;
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = 0xFFFD;
  else if (value >= 0x80 && value <= 0x9F) value = kWindows1252[value - 0x80];
  appendCodePoint(out, value);
  return i;
}

// A named reference at `text` (just after "&"): appended to `out` with the characters it took, or 0.
size_t namedReference(std::u16string_view text, std::u16string& out) {
  size_t run = 0;
  while (run < text.size() && run < kLongestName && (isAsciiAlphanumeric(text[run]) || text[run] == u';')) {
    if (text[run++] == u';') break;
  }
  for (size_t n = run; n > 0; --n) {
    const NamedReference* found = findNamed(text.substr(0, n));
    if (found == nullptr) continue;
    // In an attribute, a legacy name without ";" followed by "=" or a letter or digit is no
    // reference ("?a=1&copy=2" keeps its "&copy").
    const char16_t next = n < text.size() ? text[n] : u'\0';
    if (found->name.back() != u';' && (next == u'=' || isAsciiAlphanumeric(next))) return 0;
    out.append(found->characters);
    return n;
  }
  return 0;
}

// Elements whose content is text up to their end tag, never tags.
bool holdsOnlyText(std::u16string_view name) {
  for (std::u16string_view n : {u"script", u"style", u"textarea", u"title", u"xmp", u"iframe", u"noembed", u"noframes"}) {
    if (name == n) return true;
  }
  return false;
}

class Tokenizer {
 public:
  Tokenizer(std::u16string_view page, const std::function<void(const HtmlTag&)>& each, EventPump& events)
      : each_(each), events_(events) {
    // Preprocessing: CR LF and a lone CR are LF. A page without CR (every page read by
    // readPageText) is read where it lies, not copied.
    if (page.find(u'\r') == std::u16string_view::npos) {
      text_ = page;
      return;
    }
    own_ = page;
    makeLineEndsLf(own_);
    text_ = own_;
  }

  void run() {
    while (at_ < text_.size()) {
      pace();
      const size_t open = text_.find(u'<', at_);
      if (open == std::u16string::npos) return;
      at_ = open + 1;
      if (at_ >= text_.size()) return;
      const char16_t c = text_[at_];
      if (c == u'!') {
        markupDeclaration();
      } else if (c == u'?') {
        skipPast(u">");
      } else if (c == u'/') {
        ++at_;
        if (at_ < text_.size() && isAsciiAlpha(text_[at_])) tag(true);
        else if (at_ < text_.size() && text_[at_] == u'>') ++at_;  // "</>" is nothing
        else skipPast(u">");                                       // a bogus comment
      } else if (isAsciiAlpha(c)) {
        tag(false);
      }
      // Anything else: the "<" was text.
    }
  }

 private:
  void pace() {
    if (at_ >= nextYield_) {
      nextYield_ = at_ + 4096;
      events_.yieldEvents();
    }
  }

  void skipPast(std::u16string_view end) {
    const size_t found = text_.find(end, at_);
    at_ = found == std::u16string::npos ? text_.size() : found + end.size();
  }

  void markupDeclaration() {
    ++at_;  // past "!"
    if (text_.compare(at_, 2, u"--") == 0) {
      at_ += 2;
      // "<!-->" and "<!--->" end at once; otherwise at "-->", or "--!>".
      if (at_ < text_.size() && text_[at_] == u'>') return void(++at_);
      if (text_.compare(at_, 2, u"->") == 0) return void(at_ += 2);
      for (size_t i = at_; i < text_.size(); ++i) {
        if (text_.compare(i, 3, u"-->") == 0) return void(at_ = i + 3);
        if (text_.compare(i, 4, u"--!>") == 0) return void(at_ = i + 4);
      }
      at_ = text_.size();
      return;
    }
    skipPast(u">");  // a doctype, CDATA or a bogus comment
  }

  // At the first letter of a tag's name.
  void tag(bool end) {
    HtmlTag t;
    t.end = end;
    while (at_ < text_.size() && !isWhitespace(text_[at_]) && text_[at_] != u'/' && text_[at_] != u'>') {
      t.name.push_back(text_[at_] == u'\0' ? u'\uFFFD' : lower(text_[at_]));
      ++at_;
    }
    if (!attributes(t)) return;  // the page ended inside the tag
    if (end || !holdsOnlyText(t.name)) {
      each_(t);
      if (!end && t.name == u"plaintext") at_ = text_.size();
      return;
    }
    // A raw-text element: its text up to its end tag (which is given too), for a style or a script.
    const size_t textEnd = endTagOf(t.name);
    if (t.name == u"style" || t.name == u"script") t.text = text_.substr(at_, textEnd - at_);
    each_(t);
    at_ = textEnd;
    if (at_ < text_.size()) {
      at_ += 2;
      tag(true);
    }
  }

  // The attributes up to the tag's ">"; false when the page ends first.
  bool attributes(HtmlTag& t) {
    for (;;) {
      while (at_ < text_.size() && (isWhitespace(text_[at_]) || text_[at_] == u'/')) ++at_;
      if (at_ >= text_.size()) return false;
      if (text_[at_] == u'>') {
        ++at_;
        return true;
      }
      HtmlAttribute a;
      // A name may begin with "=", and then holds it.
      do {
        a.name.push_back(text_[at_] == u'\0' ? u'\uFFFD' : lower(text_[at_]));
        ++at_;
      } while (at_ < text_.size() && !isWhitespace(text_[at_]) && text_[at_] != u'/' && text_[at_] != u'>' &&
               text_[at_] != u'=');
      while (at_ < text_.size() && isWhitespace(text_[at_])) ++at_;
      if (at_ < text_.size() && text_[at_] == u'=') {
        ++at_;
        while (at_ < text_.size() && isWhitespace(text_[at_])) ++at_;
        if (at_ >= text_.size()) return false;
        const char16_t quote = text_[at_];
        size_t from, to;
        if (quote == u'"' || quote == u'\'') {
          from = at_ + 1;
          to = text_.find(quote, from);
          if (to == std::u16string::npos) return false;
          at_ = to + 1;
        } else {
          from = at_;
          while (at_ < text_.size() && !isWhitespace(text_[at_]) && text_[at_] != u'>') ++at_;
          to = at_;
        }
        a.value = decodeCharacterReferences(std::u16string_view(text_).substr(from, to - from));
      }
      const bool taken = std::any_of(t.attributes.begin(), t.attributes.end(),
                                     [&a](const HtmlAttribute& other) { return other.name == a.name; });
      if (!taken) t.attributes.push_back(std::move(a));
    }
  }

  // Where the text of a raw-text element ends: at the "</" of its end tag, or the page's end.
  size_t endTagOf(const std::u16string& name) const {
    for (size_t i = at_; (i = text_.find(u"</", i)) != std::u16string::npos; ++i) {
      size_t j = i + 2;
      size_t k = 0;
      while (k < name.size() && j < text_.size() && lower(text_[j]) == name[k]) ++j, ++k;
      if (k == name.size() && (j >= text_.size() || isWhitespace(text_[j]) || text_[j] == u'/' || text_[j] == u'>')) {
        return i;
      }
    }
    return text_.size();
  }

  std::u16string own_;     // the page preprocessed, when it held a CR
  std::u16string_view text_;
  size_t at_ = 0;
  size_t nextYield_ = 0;
  const std::function<void(const HtmlTag&)>& each_;
  EventPump& events_;
};

}  // namespace

const std::u16string* HtmlTag::attribute(std::u16string_view wanted) const {
  for (const HtmlAttribute& a : attributes) {
    if (a.name == wanted) return &a.value;
  }
  return nullptr;
}

std::u16string decodeCharacterReferences(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] != u'&') {
      out.push_back(text[i] == u'\0' ? u'\uFFFD' : text[i]);
      ++i;
      continue;
    }
    size_t taken = 0;
    if (i + 1 < text.size() && text[i + 1] == u'#') {
      taken = numericReference(text.substr(i + 2), out);
      if (taken != 0) taken += 2;
    } else {
      taken = namedReference(text.substr(i + 1), out);
      if (taken != 0) taken += 1;
    }
    if (taken == 0) {
      out.push_back(u'&');
      taken = 1;
    }
    i += taken;
  }
  return out;
}

void makeLineEndsLf(std::u16string& text) {
  size_t to = 0;
  for (size_t from = 0; from < text.size(); ++from) {
    if (text[from] == u'\r') {
      text[to++] = u'\n';
      if (from + 1 < text.size() && text[from + 1] == u'\n') ++from;
    } else {
      text[to++] = text[from];
    }
  }
  text.resize(to);
}

void readTags(std::u16string_view page, const std::function<void(const HtmlTag&)>& each, EventPump& events) {
  Tokenizer(page, each, events).run();
}

}  // namespace harvalo
