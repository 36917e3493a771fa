// A deterministic corpus of realistic page addresses for the benchmarks, in the order a crawl
// meets them: page after page, each page's links mostly on its own host with long shared prefixes
// and numbered names in sequence, some to other sites' top pages, some with queries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace harvalo::bench {

std::vector<std::u16string> makeAddressCorpus(size_t count, uint32_t seed = 1);

}  // namespace harvalo::bench
