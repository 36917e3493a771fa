// Store files for tests: records built byte by byte (so that damaged and hand-made stores can be
// written), a store's records read back, and the failure code an operation throws.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "failure.h"

namespace harvalo::testing {

// Mark and address of a record, in UTF-8.
using StoreEntries = std::vector<std::pair<std::string, std::string>>;

// The 192 bytes of a record in the order of the file: the mark, the upper and lower links as
// written (left-aligned, padded with spaces) and the address, each cut or padded to its field.
std::string rawRecord(const std::string& mark, const std::string& upper, const std::string& lower,
                      const std::string& url);

// A store file of records with these marks and addresses and links of 0, as programs that read a
// store in record order only (seiri, the crawler's queue) see it.
std::string rawStore(const StoreEntries& entries);

// The records of the store file at `path`: mark and trimmed address.
StoreEntries storeEntries(const std::string& path);
// The same of a store's bytes, read in steps of 192 (a fragment at the end left out).
StoreEntries storeEntriesOf(const std::string& bytes);

// The code of the Failure that `operation` throws; 0 when it throws none.
template <typename Operation>
int failureCodeOf(Operation&& operation) {
  try {
    operation();
  } catch (const Failure& failure) {
    return failure.code();
  }
  return 0;
}

}  // namespace harvalo::testing
