// The work list (see work_list.h and docs/formats.md).
#include "work_list.h"

#include "cp932.h"
#include "failure.h"
#include "formats.h"

namespace harvalo {

void WorkList::createWorkList(const std::string& folder) {
  path_ = joinPath(folder, kWorkListFileName);
  temporaryPath_ = path_ + ".new";
  file_.open(temporaryPath_, File::Mode::kWriteTruncate);
  pending_.clear();
}

bool WorkList::fitsOneLine(std::u16string_view mark, std::u16string_view address) {
  auto breaks = [](std::u16string_view text) { return text.find_first_of(u"\r\n") != std::u16string_view::npos; };
  return !breaks(mark) && !breaks(address);
}

bool WorkList::addWorkLine(std::u16string_view mark, std::u16string_view address) {
  if (!file_.isOpen()) throw Failure(kBadFileNameOrNumber, "write to a work list that is not open");
  // Checked before pending_ is touched, so a refused entry leaves no partial line behind.
  if (!fitsOneLine(mark, address)) return false;
  pending_ += toCp932(mark);
  pending_ += toCp932(address);
  pending_ += kLineEnd;
  // Lines gather in memory and go out once they reach 65536 bytes; closeWorkList writes the
  // remainder.
  if (pending_.size() >= 65536) flush();
  return true;
}

void WorkList::flush() {
  file_.append(pending_);
  pending_.clear();
}

void WorkList::closeWorkList() {
  if (!file_.isOpen()) return;
  flush();
  file_.close();
  // The commit comes last, so a flush or close that throws leaves the list at path_ untouched.
  commitFile(temporaryPath_, path_);
}

WorkList::~WorkList() {
  // A list that was never completed leaves the previous work list in place.
  if (file_.isOpen()) {
    file_.close();
    // A destructor is noexcept by default, so an exception leaving it would end the program; a
    // failed removal is swallowed instead.
    try {
      removeFile(temporaryPath_);
    } catch (...) {
    }
  }
}

}  // namespace harvalo
