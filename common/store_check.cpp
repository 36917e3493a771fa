// The URL store check (see store_check.h).
#include "store_check.h"

#include <algorithm>
#include <unordered_map>

#include "cp932.h"
#include "file.h"
#include "formats.h"
#include "text.h"
#include "url_record.h"

namespace harvalo {

StoreCheck checkStore(const std::string& path, size_t maxProblems) {
  StoreCheck check;
  auto problem = [&](const std::string& text) {
    if (check.problems.size() < maxProblems) check.problems.push_back(text);
  };
  if (!fileExists(path)) return check;
  std::string bytes = readWholeFile(path);
  check.fileLength = static_cast<int64_t>(bytes.size());
  check.records = static_cast<int32_t>(bytes.size() / kRecordSize);
  if (bytes.size() % kRecordSize != 0) {
    problem("length " + std::to_string(bytes.size()) + " is not a multiple of 192 (a cut record at the end)");
  }
  const int32_t n = check.records;
  std::vector<UrlRecord> records(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    std::copy_n(bytes.data() + static_cast<size_t>(i) * kRecordSize, kRecordSize, records[static_cast<size_t>(i)].bytes.data());
  }
  std::vector<int32_t> parent(static_cast<size_t>(n) + 1, 0);
  std::vector<int32_t> depth(static_cast<size_t>(n) + 1, 0);
  std::unordered_map<std::string, int32_t> seen;
  for (int32_t i = 1; i <= n; ++i) {
    const UrlRecord& r = records[static_cast<size_t>(i - 1)];
    if (r.markByte() == kQueuedMark) {
      ++check.queued;
      if (check.firstQueued == 0) check.firstQueued = i;
    }
    std::string key(r.trimmedUrlBytes());
    auto [it, inserted] = seen.emplace(key, i);
    if (!inserted) problem("record " + std::to_string(i) + " repeats the address of record " + std::to_string(it->second));
    for (double link : {r.upperLink(), r.lowerLink()}) {
      if (link == 0) continue;
      if (link != static_cast<double>(static_cast<int32_t>(link)) || link <= i || link > n) {
        problem("record " + std::to_string(i) + " has a link to " + std::to_string(link) + ", which is not a later record");
        continue;
      }
      int32_t child = static_cast<int32_t>(link);
      if (parent[static_cast<size_t>(child)] != 0) {
        problem("record " + std::to_string(child) + " has two parents, " + std::to_string(parent[static_cast<size_t>(child)]) + " and " + std::to_string(i));
        continue;
      }
      parent[static_cast<size_t>(child)] = i;
    }
  }
  // Depths, and the search order: every record's address must lie within the bounds that its
  // ancestors set. Parents have lower numbers, so one pass in record order reaches every parent first.
  std::vector<std::u16string> text(static_cast<size_t>(n) + 1);
  for (int32_t i = 1; i <= n; ++i) text[static_cast<size_t>(i)] = fromCp932(records[static_cast<size_t>(i - 1)].trimmedUrlBytes());
  std::vector<int32_t> lowBound(static_cast<size_t>(n) + 1, 0), highBound(static_cast<size_t>(n) + 1, 0);
  double depthSum = 0;
  int32_t reached = 0;
  for (int32_t i = 1; i <= n; ++i) {
    size_t ui = static_cast<size_t>(i);
    int32_t p = parent[ui];
    if (i == 1) {
      depth[ui] = 1;
    } else if (p == 0 || depth[static_cast<size_t>(p)] == 0) {
      ++check.unlinked;
      problem("record " + std::to_string(i) + " is not reached from record 1");
      continue;
    } else {
      size_t up = static_cast<size_t>(p);
      depth[ui] = depth[up] + 1;
      lowBound[ui] = lowBound[up];
      highBound[ui] = highBound[up];
      bool isUpper = records[up - 1].upperLink() == i;
      if (isUpper) {
        lowBound[ui] = p;
      } else {
        highBound[ui] = p;
      }
      if ((lowBound[ui] != 0 && !(text[static_cast<size_t>(lowBound[ui])] < text[ui])) ||
          (highBound[ui] != 0 && !(text[ui] < text[static_cast<size_t>(highBound[ui])]))) {
        problem("record " + std::to_string(i) + " is out of search order under record " + std::to_string(p));
      }
    }
    ++reached;
    depthSum += depth[ui];
    if (depth[ui] > check.maxDepth) check.maxDepth = depth[ui];
  }
  check.meanDepth = reached ? depthSum / reached : 0;
  return check;
}

}  // namespace harvalo
