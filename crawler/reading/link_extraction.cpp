// Link extraction (see link_extraction.h).
#include "link_extraction.h"

#include "cp932.h"
#include "services.h"
#include "text.h"
#include "text_file.h"

namespace harvalo {
namespace {

constexpr size_t kMaxLinkLength = 180;

// The window's events are due at every character position examined; the pump is called once per
// block of positions, which keeps the window's answer time and costs a clock read per block.
class Pacer {
 public:
  explicit Pacer(EventPump& events) : events_(events) {}
  // One character position examined.
  void position() {
    if (++pending_ == kBlock) {
      pending_ = 0;
      events_.yieldEvents();
    }
  }
  // `n` positions examined by a library search.
  void positions(size_t n) {
    pending_ += n;
    if (pending_ >= kBlock) {
      pending_ %= kBlock;
      events_.yieldEvents();
    }
  }
  void between() { events_.yieldEvents(); }

 private:
  static constexpr size_t kBlock = 256;
  EventPump& events_;
  size_t pending_ = 0;
};

bool startsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool isQuote(char16_t c) { return c == u'"' || c == u'\''; }

// Rule 1 for one line.
void scanLine(std::u16string_view line, PageLinks& links, Pacer& pacer) {
  if (line.size() <= 5) return;
  const size_t last = line.size() - 6;  // positions 1 to L - 5, counted from 0
  for (size_t i = 0; i <= last; ++i) {
    pacer.position();
    const char16_t c = line[i];
    if (c != u'r' && c != u'R') continue;
    bool found = (c == u'r' && line[i + 1] == u'e' && line[i + 2] == u'f' && line[i + 3] == u'=') ||
                 (c == u'R' && line[i + 1] == u'E' && line[i + 2] == u'F' && line[i + 3] == u'=');
    if (!found || links.count >= PageLinks::kCapacity) continue;
    // The character after "=" is skipped; one more leading quote goes too. Rule 2 keeps at most
    // 180 characters, so no more are taken here.
    std::u16string_view value = line.substr(i + 5, kMaxLinkLength + 1);
    if (!value.empty() && isQuote(value[0])) value.remove_prefix(1);
    if (links.entries.size() <= links.count) links.entries.emplace_back();
    links.entries[links.count].assign(value.substr(0, kMaxLinkLength));
    ++links.count;
  }
}

// Rule 3: cut before the first ending character; drop mail links.
void cutAtEnd(std::u16string& link, Pacer& pacer) {
  size_t i = 0;
  for (; i < link.size(); ++i) {
    pacer.position();
    char16_t c = link[i];
    if (c == u'\\' || c == u';' || c == u'(' || c == u'#' || c == u' ' || c == u'>' || c == u'"' || c == u'\'') break;
  }
  link.resize(i);
  if (startsWith(link, u"mail")) link.clear();
}

// Rule 5.
void join(std::u16string& link, std::u16string_view currentUrl, std::u16string_view base) {
  if (link.empty() || startsWith(link, u"http")) return;
  bool leadingSlash = link[0] == u'/';
  bool pageEndsInSlash = !currentUrl.empty() && currentUrl.back() == u'/';
  std::u16string joined;
  if (!leadingSlash && !pageEndsInSlash) {
    joined.append(base).append(u"/").append(link);
  } else if (leadingSlash && pageEndsInSlash) {
    joined.append(currentUrl.substr(0, currentUrl.size() - 1)).append(link);
  } else {
    joined.append(base).append(link);
  }
  link.swap(joined);
}

// Rule 6.
void cutAfterPageSuffix(std::u16string& link, Pacer& pacer) {
  pacer.positions(link.size());
  size_t at = link.rfind(u".htm");
  if (at == std::u16string::npos) return;
  size_t end = at + 4;
  if (end < link.size() && link[end] == u'l') ++end;
  link.resize(end);
}

// Rule 7.
void recoverEmbedded(std::u16string& link, Pacer& pacer) {
  pacer.positions(link.size());
  // Positions are counted from 1 in the rules: "from 3 on" is index 2.
  // The plain and the secure scheme, each also with its "h" lost to an unquoted value.
  size_t at = std::u16string::npos;
  for (const char16_t* scheme : {u"http://", u"/ttp://", u"https://", u"/ttps://"}) {
    size_t candidate = link.rfind(scheme);
    if (candidate != std::u16string::npos && candidate >= 2 && (at == std::u16string::npos || candidate > at)) {
      at = candidate;
    }
  }
  if (at != std::u16string::npos) {
    link.erase(0, at);
    if (link[0] == u'/') link[0] = u'h';
  }
  size_t www = link.rfind(u"&www.");
  if (www != std::u16string::npos && www >= 2) link = u"http://" + link.substr(www + 1);
}

}  // namespace

std::u16string baseAddressOf(std::u16string_view currentUrl) {
  if (endsWith(currentUrl, u".htm") || endsWith(currentUrl, u".html")) {
    size_t slash = currentUrl.rfind(u'/');
    if (slash == std::u16string_view::npos) return std::u16string();
    return std::u16string(currentUrl.substr(0, slash));
  }
  return std::u16string(currentUrl);
}

void extractLinks(std::string_view pageFile, std::u16string_view currentUrl, PageLinks& links, EventPump& events) {
  Pacer pacer(events);
  links.count = 0;
  links.embedded.clear();

  // 1. Lines end at CR; one LF right after it is skipped; a lone LF is part of the line. Empty
  // lines are skipped.
  LineSplitter lines(pageFile);
  for (std::string_view line; lines.next(line);) {
    if (!line.empty()) scanLine(fromCp932(line), links, pacer);
  }

  // 2. Length limit (applied while taking the links), 3. end of the link.
  for (size_t j = 0; j < links.count; ++j) {
    pacer.between();
    cutAtEnd(links.entries[j], pacer);
  }

  // 4. Base address.
  pacer.positions(currentUrl.size());
  const std::u16string base = baseAddressOf(currentUrl);

  // 5. Joining relative links.
  for (size_t j = 0; j < links.count; ++j) {
    pacer.between();
    join(links.entries[j], currentUrl, base);
  }

  // 6. Cut after the page suffix, 7. recover embedded addresses.
  for (size_t j = 0; j < links.count; ++j) cutAfterPageSuffix(links.entries[j], pacer);
  for (size_t j = 0; j < links.count; ++j) {
    pacer.between();
    recoverEmbedded(links.entries[j], pacer);
  }
}

}  // namespace harvalo
