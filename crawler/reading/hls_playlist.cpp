// An HTTP Live Streaming playlist, read for a harvest (see hls_playlist.h).
#include "hls_playlist.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "cp932.h"
#include "link_resolution.h"
#include "web_address.h"

namespace harvalo {
namespace {

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// An attribute list (NAME=value,NAME="quoted, value",...): the values, quotes taken off.
std::map<std::string, std::string, std::less<>> attributes(std::string_view list) {
  std::map<std::string, std::string, std::less<>> found;
  size_t at = 0;
  while (at < list.size()) {
    const size_t equals = list.find('=', at);
    if (equals == std::string_view::npos) break;
    std::string name(list.substr(at, equals - at));
    size_t end;
    std::string value;
    if (equals + 1 < list.size() && list[equals + 1] == '"') {
      const size_t close = list.find('"', equals + 2);
      end = close == std::string_view::npos ? list.size() : close + 1;
      value = std::string(list.substr(equals + 2, (close == std::string_view::npos ? list.size() : close) - equals - 2));
    } else {
      end = std::min(list.find(',', equals + 1), list.size());
      value = std::string(list.substr(equals + 1, end - equals - 1));
    }
    found[std::move(name)] = std::move(value);
    at = end < list.size() && list[end] == ',' ? end + 1 : end;
    while (at < list.size() && list[at] == ' ') ++at;
  }
  return found;
}

std::string attribute(const std::map<std::string, std::string, std::less<>>& list, std::string_view name) {
  const auto found = list.find(name);
  return found == list.end() ? std::string() : found->second;
}

std::optional<int64_t> integer(std::string_view text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// A byte range as written: "n@o", or "n" (no offset given).
struct WrittenRange {
  bool given = false;
  int64_t length = 0;
  bool hasOffset = false;
  int64_t offset = 0;
};
bool readRange(std::string_view text, WrittenRange& range) {
  const size_t at = text.find('@');
  const std::optional<int64_t> length = integer(text.substr(0, at));
  if (!length) return false;
  range = WrittenRange{true, *length, false, 0};
  if (at == std::string_view::npos) return true;
  const std::optional<int64_t> offset = integer(text.substr(at + 1));
  if (!offset) return false;
  range.hasOffset = true;
  range.offset = *offset;
  return true;
}

std::optional<std::string> joined(std::string_view base, std::string_view uri) {
  const std::optional<std::u16string> absolute = resolveLink(fromUtf8(base), fromUtf8(uri));
  if (!absolute) return std::nullopt;
  return formAddress(*absolute, TextEncoding::kUtf8);
}

bool isSoundCodec(std::string_view codec) {
  std::string lower;
  for (char c : codec) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  while (!lower.empty() && lower.front() == ' ') lower.erase(lower.begin());
  for (std::string_view sound : {"mp4a", "ac-3", "ec-3", "opus", "flac", "mp3"}) {
    if (startsWith(lower, sound)) return true;
  }
  return false;
}

bool soundOnly(std::string_view codecs) {
  if (codecs.empty()) return false;
  for (size_t at = 0; at <= codecs.size();) {
    const size_t end = std::min(codecs.find(',', at), codecs.size());
    if (!isSoundCodec(codecs.substr(at, end - at))) return false;
    at = end + 1;
  }
  return true;
}

struct Candidate {
  HlsVariant variant;
  std::string audioGroup;
  bool soundOnly = false;
};

HlsPlaylist readMaster(const std::vector<std::string_view>& lines, std::string_view address) {
  // The audio groups: whether each one's default rendition lies in a separate URI.
  std::map<std::string, std::pair<bool, bool>> groups;  // id -> (a default was met, its rendition is separate)
  std::vector<Candidate> candidates;
  std::optional<Candidate> pending;
  for (std::string_view line : lines) {
    if (startsWith(line, "#EXT-X-MEDIA:")) {
      const auto list = attributes(line.substr(13));
      if (attribute(list, "TYPE") != "AUDIO") continue;
      const auto group = groups.try_emplace(attribute(list, "GROUP-ID"), false, list.count("URI") != 0).first;
      if (attribute(list, "DEFAULT") == "YES" && !group->second.first) group->second = {true, list.count("URI") != 0};
    } else if (startsWith(line, "#EXT-X-STREAM-INF:")) {
      const auto list = attributes(line.substr(18));
      Candidate c;
      c.variant.bandwidth = integer(attribute(list, "BANDWIDTH")).value_or(0);
      const std::string resolution = attribute(list, "RESOLUTION");
      const size_t x = resolution.find('x');
      if (x != std::string::npos) {
        c.variant.width = integer(std::string_view(resolution).substr(0, x)).value_or(0);
        c.variant.height = integer(std::string_view(resolution).substr(x + 1)).value_or(0);
      }
      c.audioGroup = attribute(list, "AUDIO");
      c.soundOnly = soundOnly(attribute(list, "CODECS")) && resolution.empty();
      pending = std::move(c);
    } else if (!line.empty() && line[0] != '#' && pending) {
      std::optional<std::string> variant = joined(address, line);
      if (!variant) return HlsRefusal::kNotAPlaylist;
      pending->variant.address = std::move(*variant);
      candidates.push_back(std::move(*pending));
      pending.reset();
    }
  }
  std::vector<Candidate> within, sound;
  bool separate = false;
  for (Candidate& c : candidates) {
    const auto group = groups.find(c.audioGroup);
    if (!c.audioGroup.empty() && group != groups.end() && group->second.second) {
      separate = true;
    } else {
      (c.soundOnly ? sound : within).push_back(std::move(c));
    }
  }
  std::vector<Candidate>& kept = within.empty() ? sound : within;
  if (kept.empty()) return separate ? HlsRefusal::kSeparateAudio : HlsRefusal::kNotAPlaylist;
  std::stable_sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) {
    if (a.variant.bandwidth != b.variant.bandwidth) return a.variant.bandwidth > b.variant.bandwidth;
    return a.variant.width * a.variant.height > b.variant.width * b.variant.height;
  });
  HlsMaster master;
  for (Candidate& c : kept) master.variants.push_back(std::move(c.variant));
  return master;
}

HlsPlaylist readMedia(const std::vector<std::string_view>& lines, std::string_view address) {
  HlsMedia media;
  bool ended = false, encrypted = false, mapChanges = false;
  bool timed = false;  // an #EXTINF waits for its URI
  double seconds = 0;
  WrittenRange range;  // an #EXT-X-BYTERANGE waits for its URI
  for (std::string_view line : lines) {
    if (startsWith(line, "#EXTINF:")) {
      std::string_view value = line.substr(8);
      value = value.substr(0, value.find(','));
      double parsed = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
      if (error != std::errc() || end != value.data() + value.size() || parsed < 0) return HlsRefusal::kNotAPlaylist;
      timed = true;
      seconds = parsed;
    } else if (startsWith(line, "#EXT-X-BYTERANGE:")) {
      if (!readRange(line.substr(17), range)) return HlsRefusal::kNotAPlaylist;
    } else if (startsWith(line, "#EXT-X-MAP:")) {
      const auto list = attributes(line.substr(11));
      const std::optional<std::string> uri = joined(address, attribute(list, "URI"));
      if (!uri || list.count("URI") == 0) return HlsRefusal::kNotAPlaylist;
      HlsSegment map{*uri, std::nullopt, 0};
      if (list.count("BYTERANGE") != 0) {
        WrittenRange mapRange;
        if (!readRange(attribute(list, "BYTERANGE"), mapRange)) return HlsRefusal::kNotAPlaylist;
        map.range = HlsByteRange{mapRange.length, mapRange.offset};
      }
      if (media.map && !(*media.map == map)) mapChanges = true;
      if (!media.map) media.map = std::move(map);
    } else if (startsWith(line, "#EXT-X-KEY:")) {
      if (attribute(attributes(line.substr(11)), "METHOD") != "NONE") encrypted = true;
    } else if (line == "#EXT-X-ENDLIST") {
      ended = true;
    } else if (!line.empty() && line[0] != '#') {
      if (!timed) return HlsRefusal::kNotAPlaylist;
      std::optional<std::string> uri = joined(address, line);
      if (!uri) return HlsRefusal::kNotAPlaylist;
      HlsSegment segment{std::move(*uri), std::nullopt, seconds};
      if (range.given) {
        int64_t offset = 0;
        if (range.hasOffset) {
          offset = range.offset;
        } else {
          // Following on from the previous segment's range, which must be of the same URI.
          if (media.segments.empty() || !media.segments.back().range || media.segments.back().address != segment.address) {
            return HlsRefusal::kNotAPlaylist;
          }
          offset = media.segments.back().range->offset + media.segments.back().range->length;
        }
        segment.range = HlsByteRange{range.length, offset};
      }
      media.segments.push_back(std::move(segment));
      if (media.segments.size() > kMostSegments) return HlsRefusal::kTooManySegments;
      timed = false;
      range = WrittenRange{};
    }
  }
  if (encrypted) return HlsRefusal::kEncrypted;
  if (mapChanges) return HlsRefusal::kMapChanges;
  if (!ended) return HlsRefusal::kLive;
  if (media.segments.empty()) return HlsRefusal::kNotAPlaylist;
  return media;
}

}  // namespace

double HlsMedia::seconds() const {
  double sum = 0;
  for (const HlsSegment& s : segments) sum += s.seconds;
  return sum;
}

HlsPlaylist readHlsPlaylist(std::string_view body, std::string_view address) {
  if (body.size() > kMostPlaylistBytes) return HlsRefusal::kTooLarge;
  if (startsWith(body, "\xEF\xBB\xBF")) body.remove_prefix(3);
  std::vector<std::string_view> lines;
  bool master = false;
  for (size_t at = 0; at < body.size();) {
    size_t end = body.find('\n', at);
    if (end == std::string_view::npos) end = body.size();
    std::string_view line = body.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    lines.push_back(line);
    if (startsWith(line, "#EXT-X-STREAM-INF:")) master = true;
    at = end + 1;
  }
  if (lines.empty() || lines.front() != "#EXTM3U") return HlsRefusal::kNotAPlaylist;
  return master ? readMaster(lines, address) : readMedia(lines, address);
}

}  // namespace harvalo
