// The links of a page as today's web writes them (see todays_links.h).
#include "todays_links.h"

#include <optional>

#include "cp932.h"
#include "html_tags.h"
#include "link_resolution.h"
#include "media_kinds.h"
#include "services.h"
#include "settings_file.h"

namespace harvalo {
namespace {

// Turns the bytes of one page into the links and media files it gives. The page is decoded from
// cp932, read once for its base address when one may be there, and read again tag by tag into
// PageReader, which resolves the values and fills the caller's PageLinks. PageReader carries the
// open link, picture and video from one tag to the next, so tags must reach it in page order. For
// a srcset, parseSrcset splits the candidates, candidateOf judges their descriptors, and the
// reader keeps the best one.
bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// A non-negative whole number of ASCII digits, or nothing.
std::optional<double> wholeNumber(std::u16string_view text) {
  if (text.empty()) return std::nullopt;
  double value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    // A very long run of digits loses precision or reaches infinity in a double, where an integer
    // would overflow.
    value = value * 10 + (c - u'0');
  }
  return value;
}

// A number as the standard's "rules for parsing floating-point number values" read it in a
// descriptor ("1.5", "2", ".5", "1e1"), with "." as the decimal point whatever the locale.
std::optional<double> decimalNumber(std::u16string_view text) {
  size_t i = 0;
  double sign = 1;
  if (i < text.size() && text[i] == u'-') sign = -1, ++i;
  double value = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) value = value * 10 + (text[i] - u'0'), digits = true;
  if (i < text.size() && text[i] == u'.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
      value += (text[i] - u'0') * scale;
      scale /= 10;
      digits = true;
    }
  }
  // One digit on either side of the point is enough: ".5" and "5." pass, "." does not. A leading
  // "+" is not consumed above, so "+1" ends here too.
  if (!digits) return std::nullopt;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    int exponentSign = 1;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) exponentSign = text[i++] == u'-' ? -1 : 1;
    const std::optional<double> exponent = wholeNumber(text.substr(i));
    if (!exponent) return std::nullopt;
    // The cap keeps an exponent such as "1e999999999" from looping for long; a double ends near
    // 1e308, so 1 has become infinity or zero before 400 steps.
    for (double e = 0; e < *exponent && e < 400; ++e) value = exponentSign > 0 ? value * 10 : value / 10;
    i = text.size();
  }
  if (i != text.size()) return std::nullopt;
  return sign * value;
}

// The candidate of `url` and its descriptors, or nothing when they cannot be read.
std::optional<SrcsetCandidate> candidateOf(std::u16string url, const std::vector<std::u16string>& descriptors) {
  SrcsetCandidate c;
  c.url = std::move(url);
  bool height = false;
  for (const std::u16string& d : descriptors) {
    // Each descriptor must hold at least one character; parseSrcset stores none that is empty.
    const char16_t last = d.back();
    const std::u16string_view number = std::u16string_view(d).substr(0, d.size() - 1);
    if (last == u'w') {
      const std::optional<double> width = wholeNumber(number);
      // A second width, or one beside a density, loses the candidate, and so does "0w". An "h"
      // read earlier does no harm.
      if (c.descriptor != SrcsetCandidate::Descriptor::kNone || !width || *width == 0) return std::nullopt;
      c.descriptor = SrcsetCandidate::Descriptor::kWidth;
      c.value = *width;
    } else if (last == u'x') {
      const std::optional<double> density = decimalNumber(number);
      if (c.descriptor != SrcsetCandidate::Descriptor::kNone || height || !density || *density < 0) return std::nullopt;
      c.descriptor = SrcsetCandidate::Descriptor::kDensity;
      c.value = *density;
    } else if (last == u'h') {
      const std::optional<double> h = wholeNumber(number);
      if (height || c.descriptor == SrcsetCandidate::Descriptor::kDensity || !h || *h == 0) return std::nullopt;
      height = true;
    } else {
      return std::nullopt;
    }
  }
  // A height counts just as the companion of a width: "480h 640w" passes, "480h" alone does not.
  // Its value is checked but not kept.
  if (height && c.descriptor != SrcsetCandidate::Descriptor::kWidth) return std::nullopt;
  return c;
}

// Whether the scheme is data or blob, in any case and after leading spaces or control characters.
// Stopping at five characters bounds the work on a long value: "https:" gives "https" and fails,
// "DATA:" gives "data" and passes.
bool isData(std::u16string_view value) {
  size_t i = 0;
  while (i < value.size() && value[i] <= u' ') ++i;
  std::u16string scheme;
  for (; i < value.size() && value[i] != u':' && scheme.size() < 5; ++i) {
    scheme.push_back(value[i] >= u'A' && value[i] <= u'Z' ? static_cast<char16_t>(value[i] + 32) : value[i]);
  }
  return i < value.size() && value[i] == u':' && (scheme == u"data" || scheme == u"blob");
}

class PageReader {
 public:
  PageReader(std::u16string base, MediaOption mediaOption, PageLinks& links)
      : base_(std::move(base)), mediaOption_(mediaOption), links_(links) {}

  void take(const HtmlTag& t) {
    if (!t.end) href(t);
    if (t.name == u"a") {
      // Cleared on start and end tags alike, so a link to a plain page does not inherit the kind
      // of an unclosed link before it.
      anchorKind_.reset();
      if (!t.end) {
        if (const std::u16string* h = t.attribute(u"href")) {
          if (std::optional<std::u16string> link = resolveLink(base_, *h)) anchorKind_ = keptKind(*link);
        }
      }
    } else if (t.name == u"picture") {
      if (!t.end) {
        picture_ = Group{};
      } else if (picture_) {
        if (!picture_->decided && !picture_->sources.empty()) show(picture_->sources.front());
        picture_.reset();
      }
    } else if (t.name == u"video") {
      video_.reset();
      if (!t.end) {
        video_ = Group{};
        if (std::optional<std::u16string> own = chosen(t)) {
          show(*own);
          video_->decided = true;
        }
      }
    } else if (t.end) {
      return;
    } else if (t.name == u"source") {
      const bool inPicture = picture_.has_value();
      Group* group = inPicture ? &*picture_ : video_ ? &*video_ : nullptr;  // in audio, nothing
      if (group == nullptr || group->decided) return;
      std::optional<std::u16string> choice = chosen(t);
      if (!choice) return;
      if (inPicture) {
        // Kept back, not shown, because the img that follows goes before the sources when it gives
        // a file.
        group->sources.push_back(std::move(*choice));
      } else {
        show(*choice);
        group->decided = true;
      }
    } else if (t.name == u"img") {
      std::optional<std::u16string> choice = chosen(t);
      if (picture_ && !picture_->decided) {
        // The first img settles the picture even when it gives nothing, so the end tag adds no
        // second file.
        picture_->decided = true;
        if (!choice && !picture_->sources.empty()) choice = picture_->sources.front();
      }
      if (choice) show(*choice);
    } else if (t.name == u"embed") {
      if (std::optional<std::u16string> choice = chosen(t)) show(*choice);
    }
  }

 private:
  struct Group {
    std::vector<std::u16string> sources;  // a picture's sources that give a file, in order
    bool decided = false;                 // its one file is given (or passed over)
  };

  void href(const HtmlTag& t) {
    const std::u16string* h = t.attribute(u"href");
    if (h == nullptr || links_.count >= PageLinks::kCapacity) return;
    std::optional<std::u16string> link = resolveLink(base_, *h);
    if (!link) return;
    // `entries` may be longer than `count` and hold strings of an earlier page, which are
    // overwritten here. What lies past `count` does not belong to this page.
    if (links_.entries.size() <= links_.count) links_.entries.emplace_back();
    links_.entries[links_.count++] = std::move(*link);
  }

  // The kind of `link` when it is a video or image that the media option keeps.
  std::optional<MediaKind> keptKind(const std::u16string& link) const {
    const std::optional<MediaMatch> match = mediaKindOf(link, true);
    if (!match) return std::nullopt;
    if ((match->kind == MediaKind::kVideo && mediaOption_ == kDropVideo) ||
        (match->kind == MediaKind::kImage && mediaOption_ == kDropImage)) {
      return std::nullopt;
    }
    return match->kind;
  }

  // The file an element gives: its largest srcset candidate of a kind kept, else its first lazy or
  // plain source of one.
  std::optional<std::u16string> chosen(const HtmlTag& t) const {
    std::optional<SrcsetCandidate> best;
    bool byWidth = false;
    // Both attributes feed one contest. With "a.jpg 2x, b.jpg 320w, c.jpg 640w", a is taken first,
    // b replaces it because it has a width, and c wins by 640 over 320. Of two equals the earlier
    // stays.
    for (const char16_t* name : {u"srcset", u"data-srcset"}) {
      const std::u16string* srcset = t.attribute(name);
      if (srcset == nullptr) continue;
      for (SrcsetCandidate& c : parseSrcset(*srcset)) {
        if (isData(c.url)) continue;
        std::optional<std::u16string> link = resolveLink(base_, c.url);
        if (!link || !keptKind(*link)) continue;
        c.url = std::move(*link);
        const bool width = c.descriptor == SrcsetCandidate::Descriptor::kWidth;
        const double size = c.descriptor == SrcsetCandidate::Descriptor::kNone ? 1.0 : c.value;
        // A width outranks any density; among widths, or among densities, the largest.
        if (!best || (width && !byWidth) || (width == byWidth && size > best->value)) {
          byWidth = width;
          // Stores the 1 that stands for a missing descriptor, so the next comparison is not made
          // against 0.
          c.value = size;
          best = std::move(c);
        }
      }
    }
    if (best) return std::move(best->url);
    // src comes last because lazily loading pages often put a placeholder there and the real
    // address in a data attribute.
    for (const char16_t* name : {u"data-src", u"data-lazy-src", u"data-original", u"src"}) {
      const std::u16string* value = t.attribute(name);
      if (value == nullptr || isData(*value)) continue;
      std::optional<std::u16string> link = resolveLink(base_, *value);
      if (link && keptKind(*link)) return link;
    }
    return std::nullopt;
  }

  // A file the page shows, unless it is the thumbnail of the file its link gives.
  void show(const std::u16string& link) {
    // Inside a link to big.jpg, an img of small.jpg is dropped; inside a link to a video it is
    // kept. The caller's group counts as decided either way, so no other source steps in.
    if (anchorKind_ && keptKind(link) == anchorKind_) return;
    if (links_.embedded.size() >= PageLinks::kCapacity) return;
    links_.embedded.push_back(link);
  }

  std::u16string base_;
  MediaOption mediaOption_;
  PageLinks& links_;
  std::optional<MediaKind> anchorKind_;  // inside an <a> whose href is a file of a kind kept: that kind
  std::optional<Group> picture_;
  std::optional<Group> video_;
};

// Whether `text` holds "<base" in any case.
bool mayHoldABase(std::u16string_view text) {
  // A cheap test that can spare a page the extra reading of its tags. A wrong yes, as for
  // "<basefont", does no harm, since the tag names are compared in full later.
  for (size_t i = text.find(u'<'); i != std::u16string_view::npos; i = text.find(u'<', i + 1)) {
    std::u16string name;
    for (size_t j = i + 1; j < text.size() && name.size() < 4; ++j) {
      name.push_back(text[j] >= u'A' && text[j] <= u'Z' ? static_cast<char16_t>(text[j] + 32) : text[j]);
    }
    if (name == u"base") return true;
  }
  return false;
}

}  // namespace

std::vector<SrcsetCandidate> parseSrcset(std::u16string_view s) {
  std::vector<SrcsetCandidate> candidates;
  size_t i = 0;
  for (;;) {
    while (i < s.size() && (isSpace(s[i]) || s[i] == u',')) ++i;
    // The sole way out. Past it the next character is neither space nor comma, so the URL has at
    // least one character and each round moves forward.
    if (i >= s.size()) return candidates;
    const size_t urlFrom = i;
    while (i < s.size() && !isSpace(s[i])) ++i;
    std::u16string url(s.substr(urlFrom, i - urlFrom));
    std::vector<std::u16string> descriptors;
    // A comma at the end of the URL closes the candidate: in "a.jpg, b.jpg 2x" the first has no
    // descriptor.
    if (url.back() == u',') {
      while (!url.empty() && url.back() == u',') url.pop_back();
    } else {
      // The descriptors, up to a comma that is not inside parentheses.
      while (i < s.size() && isSpace(s[i])) ++i;
      std::u16string current;
      bool inParentheses = false;
      for (; i < s.size(); ++i) {
        const char16_t c = s[i];
        // Spaces and commas in here belong to the descriptor; a parenthesis left open takes in the
        // rest of the attribute.
        if (inParentheses) {
          current.push_back(c);
          if (c == u')') inParentheses = false;
        } else if (isSpace(c)) {
          if (!current.empty()) descriptors.push_back(std::move(current)), current.clear();
        } else if (c == u',') {
          ++i;
          break;
        } else {
          current.push_back(c);
          if (c == u'(') inParentheses = true;
        }
      }
      if (!current.empty()) descriptors.push_back(std::move(current));
    }
    if (url.empty()) continue;
    if (std::optional<SrcsetCandidate> c = candidateOf(std::move(url), descriptors)) candidates.push_back(std::move(*c));
  }
}

void extractTodaysLinks(std::string_view pageFile, std::u16string_view pageUrl, MediaOption mediaOption, PageLinks& links,
                        EventPump& events) {
  links.count = 0;
  links.embedded.clear();
  const std::u16string page = fromCp932(pageFile);
  events.yieldEvents();
  // The first <base href> is the base of every link of the page, those before it too.
  std::u16string base(pageUrl);
  if (mayHoldABase(page)) {
    bool found = false;
    readTags(
        page,
        [&](const HtmlTag& t) {
          if (found || t.end || t.name != u"base") return;
          if (const std::u16string* h = t.attribute(u"href")) {
            found = true;
            if (std::optional<std::u16string> b = resolveLink(pageUrl, *h)) base = std::move(*b);
          }
        },
        events);
  }
  PageReader reader(std::move(base), mediaOption, links);
  readTags(page, [&reader](const HtmlTag& t) { reader.take(t); }, events);
}

}  // namespace harvalo
