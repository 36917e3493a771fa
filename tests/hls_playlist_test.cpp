// HTTP Live Streaming playlists as a harvest reads them: the variant kept of a master, the segments
// of a whole media playlist, and each kind of stream that cannot be one file.
#include "hls_playlist.h"

#include <gtest/gtest.h>

#include <string>

namespace harvalo {
namespace {

const char* const kAt = "https://v.example/v/123/master.m3u8";  // where the playlists came from, after redirects

std::string refusalName(HlsRefusal r) {
  switch (r) {
    case HlsRefusal::kNotAPlaylist: return "not a playlist";
    case HlsRefusal::kLive: return "live";
    case HlsRefusal::kEncrypted: return "encrypted";
    case HlsRefusal::kMapChanges: return "map changes";
    case HlsRefusal::kSeparateAudio: return "separate audio";
    case HlsRefusal::kTooLarge: return "too large";
    case HlsRefusal::kTooManySegments: return "too many segments";
  }
  return "?";
}

// A playlist's reading as one line of text: the variants' addresses best first, or the map and
// the segments (address, range, seconds), or the refusal.
std::string read(const std::string& body) {
  const HlsPlaylist playlist = readHlsPlaylist(body, kAt);
  if (const auto* refusal = std::get_if<HlsRefusal>(&playlist)) return "refused: " + refusalName(*refusal);
  std::string out;
  if (const auto* master = std::get_if<HlsMaster>(&playlist)) {
    for (const HlsVariant& v : master->variants) out += (out.empty() ? "" : " ") + v.address;
    return "variants: " + out;
  }
  const HlsMedia& media = std::get<HlsMedia>(playlist);
  const auto segment = [](const HlsSegment& s) {
    std::string text = s.address;
    if (s.range) text += "[" + std::to_string(s.range->offset) + "+" + std::to_string(s.range->length) + "]";
    return text;
  };
  if (media.map) out = " map " + segment(*media.map) + ";";
  for (const HlsSegment& s : media.segments) out += " " + segment(s);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, " (%.3f s)", media.seconds());
  return "segments:" + out + seconds;
}

TEST(HlsPlaylistTest, Readings) {
  const struct {
    const char* what;
    std::string body;
    std::string reading;
  } cases[] = {
      {"a master: the highest bandwidth first, then the larger picture, then the first listed",
       "#EXTM3U\n"
       "#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=854x480,CODECS=\"avc1.4d401e,mp4a.40.2\"\n480p/index.m3u8\n"
       "#EXT-X-STREAM-INF:BANDWIDTH=5000000,RESOLUTION=1920x1080\n1080p/index.m3u8\n"
       "#EXT-X-STREAM-INF:BANDWIDTH=5000000,RESOLUTION=1280x720\n720p/index.m3u8\n"
       "#EXT-X-STREAM-INF:BANDWIDTH=5000000,RESOLUTION=1920x1080\n1080p-b/index.m3u8\n",
       "variants: https://v.example/v/123/1080p/index.m3u8 https://v.example/v/123/1080p-b/index.m3u8 "
       "https://v.example/v/123/720p/index.m3u8 https://v.example/v/123/480p/index.m3u8"},
      {"relative and absolute URIs, against the address after redirects; a quoted value with commas",
       "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1,CODECS=\"avc1.42e01e, mp4a.40.2\"\n/root/a.m3u8\n"
       "#EXT-X-STREAM-INF:BANDWIDTH=2\nhttps://cdn.example/b.m3u8\n"
       "#EXT-X-STREAM-INF:BANDWIDTH=3\n../c.m3u8?t=1\n",
       "variants: https://v.example/v/c.m3u8?t=1 https://cdn.example/b.m3u8 https://v.example/root/a.m3u8"},
      {"I-frame variants never; audio within a group whose default has no URI kept; a separate one not",
       "#EXTM3U\n"
       "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"in\",NAME=\"main\",DEFAULT=YES\n"
       "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"in\",NAME=\"other\",DEFAULT=NO,URI=\"other.m3u8\"\n"
       "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"out\",NAME=\"main\",DEFAULT=YES,URI=\"audio.m3u8\"\n"
       "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=9000000,URI=\"iframes.m3u8\"\n"
       "#EXT-X-STREAM-INF:BANDWIDTH=6000000,AUDIO=\"out\"\nseparate.m3u8\n"
       "#EXT-X-STREAM-INF:BANDWIDTH=3000000,AUDIO=\"in\"\nwithin.m3u8\n",
       "variants: https://v.example/v/123/within.m3u8"},
      {"every variant with separate audio", 
       "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"ja\",DEFAULT=YES,URI=\"ja.m3u8\"\n"
       "#EXT-X-STREAM-INF:BANDWIDTH=1000,AUDIO=\"a\"\nv.m3u8\n",
       "refused: separate audio"},
      {"a sound-only variant only when nothing else is offered",
       "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=9000,CODECS=\"mp4a.40.2\"\nsound.m3u8\n"
       "#EXT-X-STREAM-INF:BANDWIDTH=100,CODECS=\"avc1.42e01e,mp4a.40.2\"\npicture.m3u8\n",
       "variants: https://v.example/v/123/picture.m3u8"},
      {"nothing but sound", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=9000,CODECS=\"mp4a.40.2\"\nsound.m3u8\n",
       "variants: https://v.example/v/123/sound.m3u8"},
      {"MPEG-TS segments, CR LF and a byte-order mark, a title after the duration, DISCONTINUITY, comments",
       "\xEF\xBB\xBF#EXTM3U\r\n#EXT-X-VERSION:3\r\n#EXT-X-TARGETDURATION:10\r\n#EXTINF:9.009,Opening\r\nseg0.ts\r\n"
       "# a comment\r\n#EXT-X-DISCONTINUITY\r\n#EXTINF:3.5,\r\nhttps://cdn.example/seg1.ts\r\n#EXT-X-ENDLIST\r\n",
       "segments: https://v.example/v/123/seg0.ts https://cdn.example/seg1.ts (12.509 s)"},
      {"fragmented MP4: the map first, with its own range; both forms of BYTERANGE",
       "#EXTM3U\n#EXT-X-MAP:URI=\"main.mp4\",BYTERANGE=\"720@0\"\n"
       "#EXTINF:4,\n#EXT-X-BYTERANGE:1000@720\nmain.mp4\n"
       "#EXTINF:4,\n#EXT-X-BYTERANGE:2000\nmain.mp4\n"
       "#EXTINF:2,\n#EXT-X-BYTERANGE:500\nmain.mp4\n#EXT-X-ENDLIST\n",
       "segments: map https://v.example/v/123/main.mp4[0+720]; https://v.example/v/123/main.mp4[720+1000] "
       "https://v.example/v/123/main.mp4[1720+2000] https://v.example/v/123/main.mp4[3720+500] (10.000 s)"},
      {"the same map again is the same stream",
       "#EXTM3U\n#EXT-X-MAP:URI=\"init.mp4\"\n#EXTINF:4,\na.m4s\n#EXT-X-DISCONTINUITY\n#EXT-X-MAP:URI=\"init.mp4\"\n"
       "#EXTINF:4,\nb.m4s\n#EXT-X-ENDLIST\n",
       "segments: map https://v.example/v/123/init.mp4; https://v.example/v/123/a.m4s https://v.example/v/123/b.m4s (8.000 s)"},
      {"a map that changes", "#EXTM3U\n#EXT-X-MAP:URI=\"init1.mp4\"\n#EXTINF:4,\na.m4s\n#EXT-X-MAP:URI=\"init2.mp4\"\n#EXTINF:4,\nb.m4s\n#EXT-X-ENDLIST\n",
       "refused: map changes"},
      {"a key", "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k.key\"\n#EXTINF:4,\na.ts\n#EXT-X-ENDLIST\n", "refused: encrypted"},
      {"a key for some segments only",
       "#EXTM3U\n#EXTINF:4,\na.ts\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"skd://k\",KEYFORMAT=\"com.apple.streamingkeydelivery\"\n"
       "#EXTINF:4,\nb.ts\n#EXT-X-KEY:METHOD=NONE\n#EXTINF:4,\nc.ts\n#EXT-X-ENDLIST\n",
       "refused: encrypted"},
      {"METHOD=NONE is no key", "#EXTM3U\n#EXT-X-KEY:METHOD=NONE\n#EXTINF:4,\na.ts\n#EXT-X-ENDLIST\n",
       "segments: https://v.example/v/123/a.ts (4.000 s)"},
      {"a live playlist", "#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:120\n#EXTINF:4,\na.ts\n#EXTINF:4,\nb.ts\n", "refused: live"},
      {"no #EXTM3U", "#EXTINF:4,\na.ts\n#EXT-X-ENDLIST\n", "refused: not a playlist"},
      {"an HTML page", "<html><body>not found</body></html>", "refused: not a playlist"},
      {"a segment without #EXTINF", "#EXTM3U\na.ts\n#EXT-X-ENDLIST\n", "refused: not a playlist"},
      {"a range following no range of its URI", "#EXTM3U\n#EXTINF:4,\n#EXT-X-BYTERANGE:100\na.ts\n#EXT-X-ENDLIST\n",
       "refused: not a playlist"},
      {"a segment that is no web address", "#EXTM3U\n#EXTINF:4,\ndata:video/mp2t;base64,AAAA\n#EXT-X-ENDLIST\n",
       "refused: not a playlist"},
      {"no segment at all", "#EXTM3U\n#EXT-X-ENDLIST\n", "refused: not a playlist"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.body), c.reading) << c.what;
}

TEST(HlsPlaylistTest, PlaylistsPastTheLimits) {
  std::string many = "#EXTM3U\n";
  for (size_t i = 0; i <= kMostSegments; ++i) many += "#EXTINF:1,\ns" + std::to_string(i) + ".ts\n";
  many += "#EXT-X-ENDLIST\n";
  ASSERT_LE(many.size(), kMostPlaylistBytes);
  EXPECT_EQ(read(many), "refused: too many segments");
  EXPECT_EQ(read("#EXTM3U\n#EXTINF:1,\na.ts\n#EXT-X-ENDLIST\n" + std::string(kMostPlaylistBytes, '#')), "refused: too large");
  // Exactly the most segments are one file.
  std::string most = "#EXTM3U\n";
  for (size_t i = 0; i < kMostSegments; ++i) most += "#EXTINF:1,\ns.ts\n";
  most += "#EXT-X-ENDLIST\n";
  const HlsPlaylist playlist = readHlsPlaylist(most, kAt);
  ASSERT_TRUE(std::holds_alternative<HlsMedia>(playlist));
  EXPECT_EQ(std::get<HlsMedia>(playlist).segments.size(), kMostSegments);
}

}  // namespace
}  // namespace harvalo
