// The reservation file "yoyaku.txt" (see reservation_file.h and docs/formats.md).
#include "reservation_file.h"

#include "failure.h"
#include "file.h"
#include "formats.h"
#include "text.h"
#include "text_file.h"

namespace harvalo {

ReservationList readReservations(const std::string& folder) {
  auto lines = readFirstLines(joinPath(folder, kReservationFileName), kReservationLineCount);
  ReservationList list;
  // Indexing is sound because readFirstLines throws when the file has fewer lines than asked for.
  for (size_t i = 0; i < kReservationLineCount; ++i) list.lines[i] = lines[i];
  return list;
}

void writeReservations(const std::string& folder, const ReservationList& list) {
  writeLines(joinPath(folder, kReservationFileName), {list.lines.begin(), list.lines.end()});
}

// Works on the list alone and writes nothing; {" a ", "b", ""} gives "a" and leaves {"b", "", ""}.
ReservationTake takeReservation(const ReservationList& list) {
  ReservationTake take;
  std::u16string first = trimmed(list.lines[0]);
  if (first.empty()) {
    take.rest = list;
    return take;
  }
  take.taken = first;
  take.rest.lines = {trimmed(list.lines[1]), trimmed(list.lines[2]), u""};
  return take;
}

ReservationList withReservationBack(const ReservationList& list, const std::u16string& address) {
  if (!trimmed(list.lines[2]).empty()) return list;
  ReservationList back;
  back.lines = {address, list.lines[0], list.lines[1]};
  return back;
}

void putBackReservation(const std::string& folder, const std::u16string& address) {
  ReservationList now;
  try {
    now = readReservations(folder);
  } catch (const Failure& failure) {
    if (failure.code() != kFileNotFound && failure.code() != kInputPastEnd) throw;
  }
  const ReservationList back = withReservationBack(now, address);
  if (!(back == now)) writeReservations(folder, back);
}

}  // namespace harvalo
