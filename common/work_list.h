// The work list "sswork.txt": the text file from which a store is rebuilt. One line per entry, in
// the order the entries are to enter the store: the mark character, then the trimmed address.
// It is always written whole; the new list replaces the old one when it is closed complete.
#pragma once

#include <string>
#include <string_view>

#include "file.h"

namespace harvalo {

class WorkList {
 public:
  // Starts a new work list in `folder` (the old one stays until closeWorkList).
  void createWorkList(const std::string& folder);
  // Writes the mark, then the address, then CR LF, and returns true. An empty mark gives a line
  // that begins with the address. A mark or address that holds a CR or LF (only a damaged store
  // has one) would break the list's lines: such an entry is left out and false returned.
  bool addWorkLine(std::u16string_view mark, std::u16string_view address);
  // Whether addWorkLine would write this entry.
  static bool fitsOneLine(std::u16string_view mark, std::u16string_view address);
  // Completes the list: it replaces "sswork.txt" on disk.
  void closeWorkList();

  ~WorkList();

 private:
  void flush();

  File file_;
  std::string path_;
  std::string temporaryPath_;
  std::string pending_;
};

}  // namespace harvalo
