// The links of the page being worked through: entries 1 to count, some of them empty. The list
// lives for the whole run and serves every page in turn; routing empties every entry it takes.
// With today's kinds chosen, the pictures and videos the page shows follow in `embedded`: files to
// download, never page addresses.
#pragma once

#include <string>
#include <vector>

namespace harvalo {

struct PageLinks {
  static constexpr size_t kCapacity = 10000;
  std::vector<std::u16string> entries;  // entries[0 .. count-1]
  size_t count = 0;
  std::vector<std::u16string> embedded;  // at most kCapacity
};

}  // namespace harvalo
