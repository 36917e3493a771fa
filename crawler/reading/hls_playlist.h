// An HTTP Live Streaming playlist (RFC 8216), read for a harvest of today's web: which variant of a
// stream is kept, and which segments make it one playable file.
//
// A playlist is a text of lines, UTF-8 (a byte-order mark is passed over), with LF or CR LF line
// ends, starting with "#EXTM3U"; a line that starts with "#EXT" is a tag, any other line starting
// with "#" a comment, any other line that is not blank a URI. Every URI is joined against the
// address the playlist came from, after redirects (RFC 3986, as a browser joins a link).
//
// A master playlist names variants (#EXT-X-STREAM-INF, its URI on the next URI line); the ones
// kept, best first:
//  - only a variant whose audio comes within it: no AUDIO attribute, or an AUDIO group whose
//    default rendition (DEFAULT=YES, else its first) has no URI (#EXT-X-MEDIA:TYPE=AUDIO);
//  - an audio-only variant (its CODECS all of sound: mp4a, ac-3, ec-3, opus, flac, mp3) only when
//    nothing else is offered; #EXT-X-I-FRAME-STREAM-INF never (a trick-play stream of key frames);
//  - the highest BANDWIDTH first, then the largest RESOLUTION, then the first listed.
// Where every variant takes its audio from a separate rendition the stream cannot be one file here
// (joining them is a muxer's work): kSeparateAudio.
//
// A media playlist is read for its segments in order (#EXTINF and its URI): #EXT-X-BYTERANGE
// ("n@o", or "n" following on from the previous range of the same URI), #EXT-X-MAP (the
// initialization section of a fragmented-MP4 stream, first; its own BYTERANGE "n@o"),
// #EXT-X-DISCONTINUITY (nothing to do for a file), #EXT-X-KEY. Only a whole stream is a file:
//  - kLive: no #EXT-X-ENDLIST (a live stream, never whole);
//  - kEncrypted: any #EXT-X-KEY but METHOD=NONE (AES-128, SAMPLE-AES, any key format): getting
//    round a protection is not a harvester's to do;
//  - kMapChanges: a second #EXT-X-MAP unlike the first (one file holds one initialization);
//  - kTooLarge / kTooManySegments: past kMostBytes or kMostSegments;
//  - kNotAPlaylist: no "#EXTM3U", a master with no variant, a media playlist with no segment, a
//    segment without #EXTINF, a byte range that follows no range of its URI, or a URI that is no
//    http or https address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace harvalo {

enum class HlsRefusal { kNotAPlaylist, kLive, kEncrypted, kMapChanges, kSeparateAudio, kTooLarge, kTooManySegments };

struct HlsByteRange {
  int64_t length = 0;
  int64_t offset = 0;
  bool operator==(const HlsByteRange& o) const { return length == o.length && offset == o.offset; }
};

struct HlsVariant {
  std::string address;  // its media playlist, absolute, in the ASCII form asked for
  int64_t bandwidth = 0;
  int64_t width = 0, height = 0;  // 0 when no RESOLUTION is given
  bool operator==(const HlsVariant& o) const {
    return address == o.address && bandwidth == o.bandwidth && width == o.width && height == o.height;
  }
};

struct HlsSegment {
  std::string address;
  std::optional<HlsByteRange> range;
  double seconds = 0;  // its #EXTINF (0 for the initialization section)
  bool operator==(const HlsSegment& o) const { return address == o.address && range == o.range && seconds == o.seconds; }
};

// The variants of a master playlist that can be kept, best first.
struct HlsMaster {
  std::vector<HlsVariant> variants;
};

// A whole media playlist: its initialization section, if any, then its segments.
struct HlsMedia {
  std::optional<HlsSegment> map;
  std::vector<HlsSegment> segments;
  double seconds() const;  // the sum of the segments' #EXTINF
};

using HlsPlaylist = std::variant<HlsMaster, HlsMedia, HlsRefusal>;

// Reads `body`, which came from `address` (after redirects).
HlsPlaylist readHlsPlaylist(std::string_view body, std::string_view address);

// The most a playlist is read of, and the most segments one file is made of.
inline constexpr size_t kMostPlaylistBytes = size_t{4} << 20;
inline constexpr size_t kMostSegments = 50000;

}  // namespace harvalo
