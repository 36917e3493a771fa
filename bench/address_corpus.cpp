// The benchmarks' address corpus (see address_corpus.h).
#include "address_corpus.h"

#include <random>

#include "cp932.h"

namespace harvalo::bench {

std::vector<std::u16string> makeAddressCorpus(size_t count, uint32_t seed) {
  static const char* words[] = {"photo", "gallery", "archive", "museum", "free", "pics", "movie", "image",
                                "art", "travel", "nature", "sky", "flower", "train", "anime", "retro"};
  static const char* tlds[] = {".com", ".jp", ".net", ".org", ".co.jp", ".ne.jp", ".or.jp"};
  static const char* sections[] = {"gallery", "photos", "archive/2003", "archive/2004", "members/public",
                                   "works", "collection/vol", "links", "diary", "top"};
  std::mt19937 random(seed);
  // Reduces each draw with a plain modulo, giving 0 to n - 1. All choices share one generator, so
  // adding, removing or moving a pick changes every address after it.
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  auto host = [&](size_t id) {
    return std::string("http://www.") + words[id % 16] + std::to_string(id) + tlds[(id / 16) % 7];
  };
  std::vector<std::u16string> corpus;
  corpus.reserve(count);
  while (corpus.size() < count) {
    // One page of one site.
    size_t site = pick(4000);
    std::string base = host(site);
    std::string section = std::string("/") + sections[pick(10)] + "/" + words[pick(16)] + "/";
    size_t links = 20 + pick(21);
    size_t first = pick(200);
    // The second condition cuts the last page short, so the corpus ends at exactly count
    // addresses.
    for (size_t k = 0; k < links && corpus.size() < count; ++k) {
      std::string address;
      size_t kind = pick(10);
      if (kind < 7) {
        char name[32];
        // k advances for links of the other kinds too, so page numbers rise with gaps; the highest
        // is 199 + 39 = 238.
        std::snprintf(name, sizeof name, "page%04zu.html", first + k);
        address = base + section + name;
      } else if (kind < 9) {
        address = host(pick(4000)) + "/";
      } else {
        address = base + "/index.php?id=" + std::to_string(pick(100000));
      }
      corpus.push_back(fromUtf8(address));
    }
  }
  return corpus;
}

}  // namespace harvalo::bench
