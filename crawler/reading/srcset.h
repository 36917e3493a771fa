// The candidates of a srcset attribute, by the HTML standard's "parse a srcset attribute", for the
// crawl of today's web: the page's pictures at their largest size.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace harvalo {

// One candidate of a srcset: its address and its descriptor.
struct SrcsetCandidate {
  std::u16string url;
  enum class Descriptor { kNone, kWidth, kDensity } descriptor = Descriptor::kNone;
  double value = 0;  // the width in pixels, or the density
};

// The candidates of a srcset attribute, in order: a URL holds no space and may hold commas
// ("a.jpg?x=1,2 640w" is one candidate); a candidate whose descriptors cannot be read is left out,
// and so is one whose address is longer than browsers take (2 Mi units).
std::vector<SrcsetCandidate> parseSrcset(std::u16string_view srcset);
// The same candidates handed to `take` one by one as they are read, none kept: a srcset of millions
// of candidates costs the memory of one.
void forEachSrcsetCandidate(std::u16string_view srcset, const std::function<void(SrcsetCandidate&&)>& take);

}  // namespace harvalo
