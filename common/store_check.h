// A full check of a URL store file: whole records, links that form one tree rooted at record 1
// with every link pointing forward, search order kept, no address stored twice. Used by the store
// checker tool, the benchmarks and the tests; it reads the file and changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace harvalo {

struct StoreCheck {
  int64_t fileLength = 0;
  int32_t records = 0;
  int32_t queued = 0;           // records marked "0"
  int32_t firstQueued = 0;      // the queue cursor a crawler start would find
  int32_t unlinked = 0;         // records other than 1 that no link reaches
  int32_t maxDepth = 0;         // record 1 has depth 1
  double meanDepth = 0;
  std::vector<std::string> problems;  // empty for a whole store

  bool whole() const { return problems.empty(); }
};

// Checks the store file at `path`. A missing file is an empty store. `maxProblems` bounds the
// number of problems listed.
StoreCheck checkStore(const std::string& path, size_t maxProblems = 20);

}  // namespace harvalo
