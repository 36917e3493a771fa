// The links of a page as today's web writes them (see todays_links.h).
#include "todays_links.h"

#include <optional>

#include "cp932.h"
#include "css_reader.h"
#include "html_tags.h"
#include "link_resolution.h"
#include "media_kinds.h"
#include "services.h"
#include "structured_data.h"
#include "text.h"
#include "web_address.h"

namespace harvalo {
namespace {

using namespace std::string_view_literals;

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

std::u16string lowered(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = lower(c);
  return out;
}

// The words of an attribute such as rel, in small letters.
std::vector<std::u16string> wordsOf(const std::u16string* value) {
  std::vector<std::u16string> words;
  if (value == nullptr) return words;
  std::u16string word;
  for (char16_t c : *value) {
    if (isSpace(c)) {
      if (!word.empty()) words.push_back(lowered(word));
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(lowered(word));
  return words;
}

bool holds(const std::vector<std::u16string>& words, std::u16string_view wanted) {
  for (const std::u16string& w : words) {
    if (w == wanted) return true;
  }
  return false;
}

std::u16string trimmedLower(const std::u16string* value) {
  if (value == nullptr) return {};
  size_t from = 0, to = value->size();
  while (from < to && isSpace((*value)[from])) ++from;
  while (to > from && isSpace((*value)[to - 1])) --to;
  return lowered(std::u16string_view(*value).substr(from, to - from));
}

bool isData(std::u16string_view value) {
  size_t i = 0;
  while (i < value.size() && value[i] <= u' ') ++i;
  std::u16string scheme;
  for (; i < value.size() && value[i] != u':' && scheme.size() < 5; ++i) scheme.push_back(lower(value[i]));
  return i < value.size() && value[i] == u':' && (scheme == u"data" || scheme == u"blob");
}

// The attributes that name a full size, in the order in which they are tried.
constexpr std::u16string_view kFullPicture[] = {u"data-full",      u"data-full-src", u"data-zoom-image",
                                                u"data-large",     u"data-large-src", u"data-hd",
                                                u"data-highres",   u"data-original"};
// Inside a link to a picture, data-original is what lazy loaders show (the thumbnail of the file the
// link gives), not a full size.
constexpr std::u16string_view kFullPictureInLink[] = {u"data-full",    u"data-full-src", u"data-zoom-image",
                                                      u"data-large",   u"data-large-src", u"data-hd",
                                                      u"data-highres"};
constexpr std::u16string_view kFullVideo[] = {u"data-video-src", u"data-full", u"data-full-src", u"data-hd",
                                              u"data-highres"};
// The lazy forms an img, a video, a source and an embed are read for, in this order, before src.
constexpr std::u16string_view kLazySources[] = {u"data-src", u"data-lazy-src", u"data-original"};
constexpr std::u16string_view kLazySrcsets[] = {u"srcset", u"data-srcset", u"data-lazy-srcset"};
// The longest address read, as browsers read no longer one (Chrome's limit).
constexpr size_t kLongestAddress = size_t{2} << 20;

template <size_t N>
bool among(const std::u16string_view (&names)[N], std::u16string_view name) {
  for (std::u16string_view n : names) {
    if (n == name) return true;
  }
  return false;
}

// The path of a page, not of a file: what an og:video or twitter:player without a type names when
// it is a player's page.
bool namesAPage(std::u16string_view address) {
  const std::u16string_view path = linkPath(address);
  for (std::u16string_view suffix : {u".html"sv, u".htm"sv, u".php"sv, u".asp"sv, u".aspx"sv, u".jsp"sv, u"/"sv}) {
    if (endsWithIgnoringCase(path, suffix)) return true;
  }
  return false;
}

// Addresses as this page forms them, and which of them are files of a kind kept.
class PageAddresses {
 public:
  PageAddresses(std::u16string base, TextEncoding encoding, MediaOption mediaOption)
      : base_(std::move(base)), encoding_(encoding), mediaOption_(mediaOption) {}

  void setBase(std::u16string base) { base_ = std::move(base); }
  const std::u16string& base() const { return base_; }
  TextEncoding encoding() const { return encoding_; }

  // `value` made absolute and formed, its query in the page's encoding or in `queryEncoding`.
  std::optional<std::u16string> formed(std::u16string_view value, std::optional<TextEncoding> queryEncoding = {}) const {
    // An address longer than a browser takes (2 MiB) is no address anyone can fetch; forming one
    // of a hostile page's megabytes would cost ten times its size.
    if (value.size() > kLongestAddress || isData(value)) return std::nullopt;
    const std::optional<std::u16string> absolute = resolveLink(base_, value);
    if (!absolute) return std::nullopt;
    const std::optional<std::string> ascii = formAddress(*absolute, queryEncoding.value_or(encoding_));
    if (!ascii) return std::nullopt;
    return std::u16string(ascii->begin(), ascii->end());
  }

  bool dropped(MediaKind kind) const {
    return (kind == MediaKind::kVideo && mediaOption_ == kDropVideo) || (kind == MediaKind::kImage && mediaOption_ == kDropImage);
  }

  // The kind of a file at `address`, when it is one kept: by its suffix, or where only `place` can
  // stand, by the place for an address that names no kind.
  std::optional<MediaKind> keptKind(const std::u16string& address, std::optional<MediaKind> place = {}) const {
    std::optional<MediaKind> kind;
    if (const std::optional<MediaMatch> match = mediaKindOf(address, true)) kind = match->kind;
    else if (place && namesNoKind(address)) kind = place;
    if (!kind || dropped(*kind)) return std::nullopt;
    return kind;
  }

  // The file `value` names, when it is one kept.
  std::optional<MediaLink> media(std::u16string_view value, std::optional<MediaKind> place,
                                 std::optional<TextEncoding> queryEncoding = {}) const {
    std::optional<std::u16string> address = formed(value, queryEncoding);
    if (!address) return std::nullopt;
    if (namesAStream(*address)) return stream(std::move(*address), queryEncoding);
    if (!keptKind(*address, place)) return std::nullopt;
    return MediaLink{std::move(*address), queryEncoding.value_or(encoding_), place};
  }

  // A streamed video at `address` (its playlist's), unless videos are dropped.
  std::optional<MediaLink> stream(std::u16string address, std::optional<TextEncoding> queryEncoding = {}) const {
    if (dropped(MediaKind::kVideo)) return std::nullopt;
    return MediaLink{std::move(address), queryEncoding.value_or(encoding_), MediaKind::kVideo, true};
  }

  // The largest candidate of a srcset that is a file kept.
  std::optional<MediaLink> largest(std::u16string_view srcset, std::optional<MediaKind> place) const {
    std::optional<MediaLink> best;
    double bestSize = 0;
    bool byWidth = false;
    // The running largest: only it is kept, however many candidates the srcset holds.
    forEachSrcsetCandidate(srcset, [&](SrcsetCandidate&& c) {
      const bool width = c.descriptor == SrcsetCandidate::Descriptor::kWidth;
      const double size = c.descriptor == SrcsetCandidate::Descriptor::kNone ? 1.0 : c.value;
      // A width outranks any density; among widths, or among densities, the largest.
      if (best && !(width && !byWidth) && !(width == byWidth && size > bestSize)) return;
      std::optional<MediaLink> link = media(c.url, place);
      if (!link) return;
      byWidth = width;
      bestSize = size;
      best = std::move(link);
    });
    return best;
  }

  // The picture a CSS url() or image-set() draws: the option of the largest resolution kept.
  std::optional<MediaLink> cssPicture(const CssImage& image) const {
    std::optional<MediaLink> best;
    double bestResolution = 0;
    for (const CssImageOption& option : image.options) {
      std::optional<MediaLink> link = media(option.url, MediaKind::kImage, TextEncoding::kUtf8);
      if (link && (!best || option.resolution > bestResolution)) {
        bestResolution = option.resolution;
        best = std::move(link);
      }
    }
    return best;
  }

 private:
  std::u16string base_;
  TextEncoding encoding_;
  MediaOption mediaOption_;
};

// What a stylesheet (a <style>, or one fetched) draws, as embedded links: its pictures and its imports.
void appendCss(const std::vector<CssItem>& items, const PageAddresses& addresses, std::vector<EmbeddedLink>& out) {
  for (const CssItem& item : items) {
    if (out.size() >= PageLinks::kCapacity) return;
    if (const auto* import = std::get_if<CssImport>(&item)) {
      if (std::optional<std::u16string> sheet = addresses.formed(import->url, TextEncoding::kUtf8)) {
        out.push_back(StylesheetLink{std::move(*sheet)});
      }
    } else if (std::optional<MediaLink> picture = addresses.cssPicture(std::get<CssImage>(item))) {
      out.push_back(std::move(*picture));
    }
  }
}

class PageReader {
 public:
  PageReader(PageAddresses addresses, PageLinks& links, EventPump& events)
      : a_(std::move(addresses)), links_(links), events_(events) {}

  void take(const HtmlTag& t) {
    if (t.end) {
      ended(t.name);
      return;
    }
    const std::u16string& name = t.name;
    std::optional<size_t> hrefEntry;
    if (name != u"link") hrefEntry = href(t);
    if (name == u"a") {
      anchor(t, hrefEntry);
    } else if (name == u"figure") {
      figures_.push_back(Container{fullSize(t, kFullPicture, MediaKind::kImage), fullSize(t, kFullVideo, MediaKind::kVideo)});
    } else if (name == u"picture") {
      picture_ = Group{};
      picture_->full.fullPicture = fullSize(t, kFullPicture, MediaKind::kImage);
    } else if (name == u"video") {
      video(t);
    } else if (name == u"source") {
      source(t);
    } else if (name == u"img") {
      image(t);
    } else if (name == u"embed") {
      if (std::optional<MediaLink> choice = chosen(t, std::nullopt, u"src")) show(std::move(*choice));
    } else if (name == u"object") {
      if (std::optional<MediaLink> choice = chosen(t, std::nullopt, u"data")) show(std::move(*choice));
    } else if (name == u"iframe" || name == u"frame") {
      if (const std::u16string* src = t.attribute(u"src")) pageLink(*src);
    } else if (name == u"link") {
      link(t);
    } else if (name == u"meta") {
      meta(t);
    } else if (name == u"style") {
      appendCss(readStylesheet(t.text, events_), a_, links_.embedded);
    } else if (name == u"script" && trimmedLower(t.attribute(u"type")) == u"application/ld+json") {
      for (const StructuredMedia& m : readStructuredData(t.text)) {
        if (std::optional<MediaLink> file = a_.media(m.url, m.place, TextEncoding::kUtf8)) add(std::move(*file));
      }
    }
    if (const std::u16string* style = t.attribute(u"style")) {
      for (const CssItem& item : readStyleAttribute(*style)) {
        if (const auto* image = std::get_if<CssImage>(&item)) {
          if (std::optional<MediaLink> picture = a_.cssPicture(*image)) add(std::move(*picture));
        }
      }
    }
    otherData(t);
  }

  // The end of the page: what waited for more of the page to be told.
  void finish() { closeOpenGraph(); }

 private:
  // A full size an <a>, a <picture> or a <figure> names; given by what it shows, or at its end.
  struct Container {
    std::optional<MediaLink> fullPicture;
    std::optional<MediaLink> fullVideo;
    bool given = false;
  };
  struct Group {
    std::vector<MediaLink> sources;  // a picture's sources that give a file, in order
    bool decided = false;            // its one file is given (or passed over)
    Container full;
  };
  struct Anchor {
    std::optional<MediaKind> kind;  // its href is a file of a kind kept: that kind
    std::optional<size_t> entry;    // its href among the links
    Container full;
  };
  // The og:video (or og:image) whose properties are being read.
  struct OpenGraph {
    enum class What { kNone, kImage, kVideo } what = What::kNone;
    std::u16string video;      // the og:video's value
    std::u16string videoType;  // its og:video:type, in small letters
  };

  void ended(const std::u16string& name) {
    if (name == u"a") {
      if (anchor_) giveUnshown(anchor_->full);
      anchor_.reset();
    } else if (name == u"figure") {
      if (!figures_.empty()) {
        giveUnshown(figures_.back());
        figures_.pop_back();
      }
    } else if (name == u"picture") {
      if (picture_ && !picture_->decided && !picture_->sources.empty()) show(picture_->sources.front());
      if (picture_) giveUnshown(picture_->full);
      picture_.reset();
    } else if (name == u"video") {
      video_.reset();
    } else if (name == u"head") {
      closeOpenGraph();
    }
  }

  // --- Links ---

  std::optional<size_t> href(const HtmlTag& t) {
    const std::u16string* h = t.attribute(u"href");
    return h == nullptr ? std::nullopt : pageLink(*h);
  }

  // A link, when there is room; its place among the links.
  std::optional<size_t> pageLink(std::u16string_view value) {
    if (links_.count >= PageLinks::kCapacity) return std::nullopt;
    std::optional<std::u16string> link = a_.formed(value);
    if (!link) return std::nullopt;
    if (links_.entries.size() <= links_.count) links_.entries.emplace_back();
    links_.entries[links_.count] = std::move(*link);
    return links_.count++;
  }

  void anchor(const HtmlTag& t, std::optional<size_t> entry) {
    anchor_ = Anchor{};
    if (entry) {
      anchor_->entry = entry;
      anchor_->kind = a_.keptKind(links_.entries[*entry]);
    }
    anchor_->full = Container{fullSize(t, kFullPicture, MediaKind::kImage), fullSize(t, kFullVideo, MediaKind::kVideo)};
  }

  void link(const HtmlTag& t) {
    const std::u16string* h = t.attribute(u"href");
    if (h == nullptr) return;
    const std::vector<std::u16string> rel = wordsOf(t.attribute(u"rel"));
    if (holds(rel, u"stylesheet")) {
      if (holds(rel, u"alternate")) return;  // a style the user may choose, not the page's
      if (std::optional<std::u16string> sheet = a_.formed(*h)) addEmbedded(StylesheetLink{std::move(*sheet)});
    } else if (holds(rel, u"icon") || holds(rel, u"apple-touch-icon") || holds(rel, u"apple-touch-icon-precomposed") ||
               holds(rel, u"image_src") || (holds(rel, u"preload") && trimmedLower(t.attribute(u"as")) == u"image")) {
      if (std::optional<MediaLink> picture = a_.media(*h, std::nullopt)) add(std::move(*picture));
    } else if (holds(rel, u"next") || holds(rel, u"prev") || holds(rel, u"previous")) {
      pageLink(*h);
    } else if (holds(rel, u"alternate")) {
      const std::u16string type = trimmedLower(t.attribute(u"type"));
      if (type.empty() || type == u"text/html") pageLink(*h);
    }
  }

  // --- Meta ---

  void meta(const HtmlTag& t) {
    const std::u16string* key = t.attribute(u"property");
    if (key == nullptr) key = t.attribute(u"name");
    const std::u16string* content = t.attribute(u"content");
    if (key == nullptr || content == nullptr) return;
    const std::u16string k = trimmedLower(key);
    using What = OpenGraph::What;
    if (k == u"og:image" || k == u"og:image:url" || k == u"og:image:secure_url") {
      // One picture: its :url and :secure_url are the og:image itself.
      if (k == u"og:image" || og_.what != What::kImage) {
        closeOpenGraph();
        og_.what = What::kImage;
        if (std::optional<MediaLink> picture = a_.media(*content, MediaKind::kImage)) add(std::move(*picture));
      }
    } else if (k.rfind(u"og:image:", 0) == 0) {
      // The picture's width, type … keep its group open.
    } else if (k == u"og:video" || k == u"og:video:url" || k == u"og:video:secure_url") {
      if (k == u"og:video" || og_.what != What::kVideo) {
        closeOpenGraph();
        og_.what = What::kVideo;
        og_.video = *content;
      }
    } else if (k == u"og:video:type") {
      if (og_.what == What::kVideo) og_.videoType = trimmedLower(content);
    } else if (k.rfind(u"og:video:", 0) == 0) {
      // Its width, height … keep its group open.
    } else {
      closeOpenGraph();
      if (k == u"twitter:image" || k == u"twitter:image:src") {
        if (std::optional<MediaLink> picture = a_.media(*content, MediaKind::kImage)) add(std::move(*picture));
      } else if (k == u"twitter:player:stream") {
        if (std::optional<MediaLink> video = a_.media(*content, MediaKind::kVideo)) add(std::move(*video));
      } else if (k == u"twitter:player") {
        pageLink(*content);  // a player is a page
      }
    }
  }

  // An og:video is told once its properties are read: a player's page (its type is HTML, or it
  // names a page), a video, or (another type) nothing.
  void closeOpenGraph() {
    if (og_.what == OpenGraph::What::kVideo && !og_.video.empty()) {
      const std::u16string& type = og_.videoType;
      const std::optional<std::u16string> address = a_.formed(og_.video);
      if (address) {
        const bool page = type == u"text/html" || (type.empty() && !mediaKindOf(*address, true) && namesAPage(*address));
        if (page) {
          pageLink(og_.video);
        } else if (isStreamType(type)) {
          if (std::optional<MediaLink> v = a_.stream(*address)) add(std::move(*v));
        } else if (type.empty() || type.rfind(u"video/", 0) == 0) {
          if (std::optional<MediaLink> v = a_.media(og_.video, MediaKind::kVideo)) add(std::move(*v));
        }
      }
    }
    og_ = OpenGraph{};
  }

  // --- What the page shows ---

  // The full size an element names, of `kind`, by the first of `names` it holds.
  template <size_t N>
  std::optional<MediaLink> fullSize(const HtmlTag& t, const std::u16string_view (&names)[N], MediaKind kind) const {
    for (std::u16string_view n : names) {
      const std::u16string* value = t.attribute(n);
      if (value == nullptr) continue;
      std::optional<MediaLink> file = a_.media(*value, kind);
      if (file && a_.keptKind(file->address, kind) == kind) return file;
    }
    return std::nullopt;
  }

  // The full size around what the page shows: its picture's, its <a>'s, its <figure>'s.
  std::optional<MediaLink> fullAround(MediaKind kind) {
    const bool video = kind == MediaKind::kVideo;
    for (Container* c : {picture_ && !video ? &picture_->full : nullptr, anchor_ ? &anchor_->full : nullptr,
                         figures_.empty() ? nullptr : &figures_.back()}) {
      if (c == nullptr) continue;
      const std::optional<MediaLink>& full = video ? c->fullVideo : c->fullPicture;
      if (full) {
        c->given = true;
        return full;
      }
    }
    return std::nullopt;
  }

  // A container's full size that nothing inside it showed (a lightbox's link of text): at its end.
  void giveUnshown(Container& c) {
    if (c.given) return;
    c.given = true;
    if (c.fullPicture) add(*c.fullPicture);
    if (c.fullVideo) add(*c.fullVideo);
  }

  // A full size takes the place of what is shown, and of the <a href> to a smaller size.
  void showFullSize(MediaLink full, MediaKind kind) {
    if (anchor_ && anchor_->entry && anchor_->kind == kind) links_.entries[*anchor_->entry].clear();
    add(std::move(full));
  }

  void video(const HtmlTag& t) {
    video_ = Group{};
    std::optional<MediaLink> full = fullSize(t, kFullVideo, MediaKind::kVideo);
    if (!full) full = fullAround(MediaKind::kVideo);
    if (full) {
      showFullSize(std::move(*full), MediaKind::kVideo);
      video_->decided = true;
    } else if (std::optional<MediaLink> own = chosen(t, MediaKind::kVideo, u"src")) {
      show(std::move(*own));
      video_->decided = true;
    }
    if (const std::u16string* poster = t.attribute(u"poster")) {
      if (std::optional<MediaLink> picture = a_.media(*poster, MediaKind::kImage)) show(std::move(*picture));
    }
  }

  void source(const HtmlTag& t) {
    const bool inPicture = picture_.has_value();
    Group* group = inPicture ? &*picture_ : video_ ? &*video_ : nullptr;  // in audio, nothing
    if (group == nullptr || group->decided) return;
    std::optional<MediaLink> choice = chosen(t, inPicture ? MediaKind::kImage : MediaKind::kVideo, u"src");
    // A source of a video typed as a stream's playlist is one, whatever its path says.
    const std::u16string* type = t.attribute(u"type");
    if (!inPicture && type != nullptr && isStreamType(*type)) {
      const std::u16string* src = t.attribute(u"src");
      const std::optional<std::u16string> address = src != nullptr ? a_.formed(*src) : std::nullopt;
      choice = address ? a_.stream(*address) : std::nullopt;
    }
    if (!choice) return;
    if (inPicture) {
      group->sources.push_back(std::move(*choice));
    } else {
      show(std::move(*choice));
      group->decided = true;
    }
  }

  void image(const HtmlTag& t) {
    const bool inLinkToPicture = anchor_ && anchor_->kind == MediaKind::kImage;
    std::optional<MediaLink> full = inLinkToPicture ? fullSize(t, kFullPictureInLink, MediaKind::kImage)
                                                    : fullSize(t, kFullPicture, MediaKind::kImage);
    if (!full) full = fullAround(MediaKind::kImage);
    std::optional<MediaLink> choice = full ? std::nullopt : chosen(t, MediaKind::kImage, u"src");
    if (picture_ && !picture_->decided) {
      picture_->decided = true;
      if (!full && !choice && !picture_->sources.empty()) choice = picture_->sources.front();
    }
    if (full) showFullSize(std::move(*full), MediaKind::kImage);
    else if (choice) show(std::move(*choice));
  }

  // The file an element gives: its largest srcset candidate kept, else its first lazy or plain
  // source kept (`plain`: src, or an object's data).
  std::optional<MediaLink> chosen(const HtmlTag& t, std::optional<MediaKind> place, std::u16string_view plain) const {
    for (std::u16string_view name : kLazySrcsets) {
      if (const std::u16string* srcset = t.attribute(name)) {
        if (std::optional<MediaLink> best = a_.largest(*srcset, place)) return best;
      }
    }
    for (std::u16string_view name : kLazySources) {
      if (const std::u16string* value = t.attribute(name)) {
        if (std::optional<MediaLink> link = a_.media(*value, place)) return link;
      }
    }
    if (const std::u16string* value = t.attribute(plain)) return a_.media(*value, place);
    return std::nullopt;
  }

  // Every other data-* value of an element that is a file of a kind kept by its suffix: a gallery's
  // lazy backgrounds, a lightbox's files. What the element's own rules read is not read again.
  void otherData(const HtmlTag& t) {
    const bool shows = t.name == u"img" || t.name == u"video" || t.name == u"source" || t.name == u"embed" ||
                       t.name == u"object";
    for (const HtmlAttribute& attribute : t.attributes) {
      const std::u16string& n = attribute.name;
      if (n.rfind(u"data-", 0) != 0) continue;
      if (shows && (among(kLazySources, n) || among(kLazySrcsets, n))) continue;
      if ((t.name == u"img" && among(kFullPicture, n)) || (t.name == u"video" && among(kFullVideo, n))) continue;
      const bool holds = t.name == u"a" || t.name == u"picture" || t.name == u"figure";
      if (holds && (among(kFullPicture, n) || among(kFullVideo, n))) continue;  // its full size (giveUnshown)
      std::optional<MediaLink> file = n.size() > 6 && std::u16string_view(n).substr(n.size() - 6) == u"srcset"
                                          ? a_.largest(attribute.value, std::nullopt)
                                          : a_.media(attribute.value, std::nullopt);
      if (file) add(std::move(*file));
    }
  }

  // A file the page shows, unless it is the thumbnail of the file its link gives.
  void show(MediaLink link) {
    if (anchor_ && anchor_->kind && a_.keptKind(link.address, link.place) == anchor_->kind) return;
    add(std::move(link));
  }

  void add(MediaLink link) { addEmbedded(std::move(link)); }
  void addEmbedded(EmbeddedLink link) {
    if (links_.embedded.size() < PageLinks::kCapacity) links_.embedded.push_back(std::move(link));
  }

  PageAddresses a_;
  PageLinks& links_;
  EventPump& events_;
  std::optional<Anchor> anchor_;
  std::vector<Container> figures_;
  std::optional<Group> picture_;
  std::optional<Group> video_;
  OpenGraph og_;
};

// Whether `text` holds "<base" in any case.
bool mayHoldABase(std::u16string_view text) {
  for (size_t i = text.find(u'<'); i != std::u16string_view::npos; i = text.find(u'<', i + 1)) {
    std::u16string name;
    for (size_t j = i + 1; j < text.size() && name.size() < 4; ++j) name.push_back(lower(text[j]));
    if (name == u"base") return true;
  }
  return false;
}

}  // namespace

void extractTodaysLinks(const PageText& page, std::u16string_view pageUrl, MediaOption mediaOption, PageLinks& links,
                        EventPump& events) {
  links.count = 0;
  links.embedded.clear();
  links.encoding = page.encoding;
  // The page's own address in its ASCII form (a record an old crawl filed may hold characters).
  const std::optional<std::string> formedPage = formGivenAddress(pageUrl);
  PageAddresses addresses(formedPage ? std::u16string(formedPage->begin(), formedPage->end()) : std::u16string(pageUrl),
                          page.encoding, mediaOption);
  events.yieldEvents();
  // The first <base href> is the base of every link of the page, those before it too.
  if (mayHoldABase(page.text)) {
    bool found = false;
    readTags(
        page.text,
        [&](const HtmlTag& t) {
          if (found || t.end || t.name != u"base") return;
          if (const std::u16string* h = t.attribute(u"href")) {
            found = true;
            if (std::optional<std::u16string> b = addresses.formed(*h)) addresses.setBase(std::move(*b));
          }
        },
        events);
  }
  PageReader reader(std::move(addresses), links, events);
  readTags(page.text, [&reader](const HtmlTag& t) { reader.take(t); }, events);
  reader.finish();
}

std::vector<EmbeddedLink> stylesheetLinks(std::u16string_view css, std::u16string_view sheetAddress,
                                          MediaOption mediaOption, EventPump& events) {
  std::vector<EmbeddedLink> links;
  appendCss(readStylesheet(css, events), PageAddresses(std::u16string(sheetAddress), TextEncoding::kUtf8, mediaOption), links);
  return links;
}

}  // namespace harvalo
