// Video and image links (see media_kinds.h).
#include "media_kinds.h"

#include "text.h"

namespace harvalo {

std::u16string_view linkPath(std::u16string_view link) { return link.substr(0, link.find_first_of(u"?#")); }

std::optional<MediaMatch> mediaKindOf(std::u16string_view link, bool todaysKinds) {
  for (const MediaSuffix& s : kMediaSuffixes) {
    if (!s.today && endsWith(link, s.suffix)) return MediaMatch{s.kind, false, s.suffix};
  }
  if (!todaysKinds) return std::nullopt;
  const std::u16string_view path = linkPath(link);
  for (const MediaSuffix& s : kMediaSuffixes) {
    if (endsWithIgnoringCase(path, s.suffix)) return MediaMatch{s.kind, true, s.suffix};
  }
  return std::nullopt;
}

namespace {

// The last segment of a link's path, and the suffix it ends in after its last "." (none: empty).
std::u16string_view lastSuffix(std::u16string_view link) {
  const std::u16string_view path = linkPath(link);
  const size_t scheme = path.find(u"://");
  const size_t slash = path.rfind(u'/');
  if (slash == std::u16string_view::npos || (scheme != std::u16string_view::npos && slash < scheme + 3)) return {};
  const std::u16string_view segment = path.substr(slash + 1);
  const size_t dot = segment.rfind(u'.');
  if (dot == std::u16string_view::npos || dot + 1 == segment.size()) return {};
  return segment.substr(dot);
}

constexpr std::u16string_view kOtherKinds[] = {
    // Pictures and video the crawl does not keep, sound, streams and subtitles.
    u".gif", u".svg", u".svgz", u".ico", u".cur", u".tif", u".tiff", u".heic", u".psd", u".swf", u".flv", u".m3u8",
    u".mpd", u".ts", u".vtt", u".srt", u".mp3", u".wav", u".wma", u".aif", u".aiff", u".m4a", u".aac", u".ogg",
    u".oga", u".opus", u".flac", u".mid",
    // Pages, scripts and data.
    u".html", u".htm", u".xhtml", u".shtml", u".php", u".php3", u".php4", u".php5", u".phtml", u".asp", u".aspx",
    u".jsp", u".jspx", u".cgi", u".pl", u".py", u".rb", u".cfm", u".do", u".action", u".css", u".js", u".mjs",
    u".json", u".jsonld", u".xml", u".rss", u".atom", u".txt", u".csv", u".md", u".webmanifest", u".map", u".wasm",
    // Documents, archives, programs and fonts.
    u".pdf", u".doc", u".docx", u".xls", u".xlsx", u".ppt", u".pptx", u".zip", u".rar", u".gz", u".tgz", u".7z",
    u".tar", u".bz2", u".xz", u".exe", u".msi", u".cab", u".dmg", u".apk", u".iso", u".woff", u".woff2", u".ttf",
    u".otf", u".eot",
};

bool holdsAt(std::string_view head, size_t at, std::string_view bytes) {
  return head.size() >= at + bytes.size() && head.substr(at, bytes.size()) == bytes;
}

}  // namespace

bool namesAnotherKind(std::u16string_view link) {
  const std::u16string_view suffix = lastSuffix(link);
  if (suffix.empty()) return false;
  for (std::u16string_view other : kOtherKinds) {
    if (suffix.size() == other.size() && endsWithIgnoringCase(suffix, other)) return true;
  }
  return false;
}

bool namesAStream(std::u16string_view link) { return endsWithIgnoringCase(linkPath(link), u".m3u8"); }

bool isStreamType(std::u16string_view type) {
  std::u16string t(type.substr(0, type.find(u';')));
  for (char16_t& c : t) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  while (!t.empty() && t.back() == u' ') t.pop_back();
  while (!t.empty() && t.front() == u' ') t.erase(t.begin());
  return t == u"application/x-mpegurl" || t == u"application/vnd.apple.mpegurl";
}

std::optional<std::u16string_view> streamSuffixOf(std::string_view head) {
  if (head.size() >= 189) {
    bool synced = true;
    for (size_t at = 0; at < head.size(); at += 188) synced = synced && head[at] == '\x47';
    if (synced) return u".ts"sv;
  }
  if (head.size() >= 8) {
    const std::string_view box = head.substr(4, 4);
    for (std::string_view iso : {"ftyp"sv, "styp"sv, "moof"sv, "moov"sv, "sidx"sv}) {
      if (box == iso) return u".mp4"sv;
    }
  }
  return std::nullopt;
}

bool namesNoKind(std::u16string_view link) { return !mediaKindOf(link, true) && !namesAnotherKind(link); }

std::optional<HeadKind> kindOfHead(std::string_view head) {
  if (readsAsText(head)) return std::nullopt;
  auto holds = [head](const BytesAt& b) { return b.bytes.empty() || holdsAt(head, b.at, b.bytes); };
  for (const MediaSignature& s : kMediaSignatures) {
    if (!holds(s.first) || !holds(s.second)) continue;
    if (s.first.bytes == "ftyp"sv) {
      const std::string_view brand = head.size() >= 12 ? head.substr(8, 4) : std::string_view();
      if (brand == "avif" || brand == "avis") return HeadKind{MediaKind::kImage, u".avif"};
      if (brand == "qt  ") return HeadKind{MediaKind::kVideo, u".mov"};
      if (brand == "M4V " || brand == "M4VH" || brand == "M4VP") return HeadKind{MediaKind::kVideo, u".m4v"};
      return HeadKind{MediaKind::kVideo, u".mp4"};
    }
    if (s.first.bytes == "\x1A\x45\xDF\xA3"sv) {
      const bool webm = head.substr(0, 64).find("webm") != std::string_view::npos;
      return HeadKind{MediaKind::kVideo, webm ? u".webm" : u".mkv"};
    }
    // The canonical suffix of the kind: JPEG is ".jpg", MPEG ".mpg".
    if (s.suffix == u"jpeg" || s.suffix == u".jfif") return HeadKind{MediaKind::kImage, u".jpg"};
    if (s.suffix == u"mpeg") return HeadKind{MediaKind::kVideo, u".mpg"};
    for (const MediaSuffix& m : kMediaSuffixes) {
      if (m.suffix == s.suffix) return HeadKind{m.kind, m.suffix};
    }
  }
  return std::nullopt;
}

bool mayBeMediaType(std::string_view contentType) {
  std::string type;
  for (char c : contentType.substr(0, contentType.find(';'))) {
    if (c != ' ' && c != '\t') type.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return type.rfind("image/", 0) == 0 || type.rfind("video/", 0) == 0 || type == "application/octet-stream";
}

bool readsAsText(std::string_view head) {
  for (char c : head) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && (byte < '\t' || byte > '\r')) || byte == 0x7F) return false;
  }
  return true;
}

bool startsAsItsKind(std::u16string_view suffix, std::string_view head) {
  if (readsAsText(head)) return false;
  auto holds = [head](const BytesAt& b) {
    return b.bytes.empty() || (head.size() >= b.at + b.bytes.size() && head.substr(b.at, b.bytes.size()) == b.bytes);
  };
  for (const MediaSignature& s : kMediaSignatures) {
    if (s.suffix == suffix && holds(s.first) && holds(s.second)) return true;
  }
  return false;
}

std::u16string nameSourceOf(std::u16string_view link, bool todaysKinds) {
  const std::optional<MediaMatch> match = mediaKindOf(link, todaysKinds);
  if (!match || !match->byPath) return std::u16string(link);
  const std::u16string_view path = linkPath(link);
  return std::u16string(path.substr(0, path.size() - match->suffix.size())) + std::u16string(match->suffix);
}

}  // namespace harvalo
