// A playlist as any server may send it: no crash; a master's variants best first; a media
// playlist's segments each a whole address with a range inside what it says, its time not negative.
#include <cstdint>
#include <string>

#include "hls_playlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace harvalo;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const HlsPlaylist playlist = readHlsPlaylist(bytes, "https://v.example/a/master.m3u8?t=1");
  if (const auto* master = std::get_if<HlsMaster>(&playlist)) {
    if (master->variants.empty()) __builtin_trap();
    for (size_t i = 1; i < master->variants.size(); ++i) {
      if (master->variants[i].bandwidth > master->variants[i - 1].bandwidth) __builtin_trap();
    }
    for (const HlsVariant& v : master->variants) {
      if (v.address.rfind("http", 0) != 0) __builtin_trap();
    }
  } else if (const auto* media = std::get_if<HlsMedia>(&playlist)) {
    if (media->segments.empty() || media->segments.size() > kMostSegments) __builtin_trap();
    for (const HlsSegment& s : media->segments) {
      if (s.address.rfind("http", 0) != 0 || !(s.seconds >= 0)) __builtin_trap();
      if (s.range && (s.range->length < 0 || s.range->offset < 0)) __builtin_trap();
    }
    if (!(media->seconds() >= 0)) __builtin_trap();
  }
  return 0;
}
