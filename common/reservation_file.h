// The reservation file "yoyaku.txt": three lines, each empty or an address that the crawler is to
// survey at one of its next starts. Line 1 is taken first; a blank line 1 holds back lines 2 and 3.
#pragma once

#include <array>
#include <string>

namespace harvalo {

struct ReservationList {
  std::array<std::u16string, 3> lines;
  bool operator==(const ReservationList& other) const { return lines == other.lines; }
};

// The first three lines of "yoyaku.txt" in `folder`, untrimmed. Throws Failure(kFileNotFound) when
// the file cannot be opened and Failure(kInputPastEnd) when it holds fewer than three lines.
ReservationList readReservations(const std::string& folder);

// Replaces "yoyaku.txt" in `folder` with the three lines.
void writeReservations(const std::string& folder, const ReservationList& list);

// What a crawler start makes of the list: when line 1, trimmed, is not empty, it is `taken` and
// the list becomes line 2 trimmed, line 3 trimmed and an empty line; otherwise nothing is taken
// and the list stays as read.
struct ReservationTake {
  std::u16string taken;  // empty when nothing was taken
  ReservationList rest;
};
ReservationTake takeReservation(const ReservationList& list);

// A taken reservation that waits for the next start again (its run ended before its page could be
// fetched): `address` becomes line 1 of the list as it is now, the others move down. A list whose
// three lines are all in use (the user reserved meanwhile) is left as it is: no reservation is
// pushed out for it.
ReservationList withReservationBack(const ReservationList& list, const std::u16string& address);
// The same on "yoyaku.txt" in `folder` (a missing file counts as three empty lines).
void putBackReservation(const std::string& folder, const std::u16string& address);

}  // namespace harvalo
