// The reservation file: three lines read and written, and what a crawler start takes from it.
#include "reservation_file.h"

#include <gtest/gtest.h>

#include "failure.h"
#include "temp_folder.h"
#include "store_fixtures.h"

namespace harvalo {
namespace {

using testing::TempFolder;

TEST(ReservationFileTest, ReadAndWrite) {
  TempFolder folder;
  // Covers spaces around an address, an empty middle line and a fourth line beyond the three that
  // are kept.
  folder.write("yoyaku.txt", "  http://a.example/  \r\n\r\nhttp://c.example/\r\nignored\r\n");
  ReservationList list = readReservations(folder.path());
  EXPECT_EQ(list.lines[0], u"  http://a.example/  ");
  EXPECT_EQ(list.lines[1], u"");
  EXPECT_EQ(list.lines[2], u"http://c.example/");
  writeReservations(folder.path(), list);
  // The spaces survive the round trip, while the fourth line is gone because the list has no place
  // for it.
  EXPECT_EQ(folder.read("yoyaku.txt"), "  http://a.example/  \r\n\r\nhttp://c.example/\r\n");
  // An empty list still writes three line ends, so the file stays long enough to be read again.
  writeReservations(folder.path(), ReservationList{});
  EXPECT_EQ(folder.read("yoyaku.txt"), "\r\n\r\n\r\n");
}

TEST(ReservationFileTest, ShortOrMissingFilesCannotBeRead) {
  TempFolder folder;
  EXPECT_EQ(testing::failureCodeOf([&] { readReservations(folder.path()); }), kFileNotFound);
  // An empty file and one of two lines both end before the third line, a different failure from a
  // missing file.
  for (const char* bytes : {"", "a\r\nb\r\n"}) {
    folder.write("yoyaku.txt", bytes);
    EXPECT_EQ(testing::failureCodeOf([&] { readReservations(folder.path()); }), kInputPastEnd) << bytes;
  }
}

// Taking line one trims it and moves the other two up, trimmed, leaving line three empty. When
// line one is blank nothing moves: in the second case its spaces stay and the address on line two
// is not taken.
TEST(ReservationFileTest, CrawlerStartTakesLineOneOnly) {
  struct Case {
    ReservationList read;
    std::u16string taken;
    ReservationList rest;
  } cases[] = {
      {{{u"  http://a/  ", u" http://b/ ", u""}}, u"http://a/", {{u"http://b/", u"", u""}}},
      {{{u"   ", u"http://b/", u"http://c/"}}, u"", {{u"   ", u"http://b/", u"http://c/"}}},
      {{{u"http://a/", u"http://b/", u" http://c/"}}, u"http://a/", {{u"http://b/", u"http://c/", u""}}},
      {{{u"", u"", u""}}, u"", {{u"", u"", u""}}},
  };
  for (const Case& c : cases) {
    ReservationTake take = takeReservation(c.read);
    EXPECT_EQ(take.taken, c.taken);
    EXPECT_EQ(take.rest, c.rest);
  }
}

}  // namespace
}  // namespace harvalo
