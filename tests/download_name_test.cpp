// Download names and link splitting: the worked example, the crawl position, the host letters,
// the name tail, names of today's kinds, and names that could leave the download folder.
#include "download_name.h"

#include <gtest/gtest.h>

#include "cp932.h"
#include "file.h"

namespace harvalo {
namespace {

TEST(DownloadNameTest, Names) {
  struct Case {
    std::u16string link;
    int32_t cursor;
    std::u16string name;  // empty: no name
  } cases[] = {
      {u"http://abxyc.example.jp/photos/photo01.jpg", 1235, u"23-2004-001234-abc-photo01.jpg"},
      {u"http://www.example.jp/photo01.jpg", 1235, u"23-2004-001234-wwe-photo01.jpg"},
      {u"http://ab.c/x/photo01.jpg", 1, u"23-2004-000000-abx-photo01.jpg"},     // 12 is "/": 13
      {u"http://abc../x/photo01.jpg", 1, u"23-2004-000000-abx-photo01.jpg"},    // 12 ".", 13 "/": 14
      {u"http://a.../////a.jpg", 1, u""},  // 12 to 14 all "/": 15, "/" again, would leave the folder
      {u"http://h.example/p.jpg", 0, u"23-2004-0000-1-h.a-p.jpg"},              // a cursor of 0
      {u"http://h.example/p.jpg", 12345678, u"23-2004-345677-h.a-p.jpg"},       // last six digits
      {u"http://h.example/dir/a.b.jpg", 5, u"23-2004-000004-h.a-b.jpg"},        // a "." at L - 5
      {u"http://h.example/show?id=77.jpg", 5, u"23-2004-000004-h.a-77.jpg"},   // "=" found first
      {u"http://h.example/a.rm", 5, u""},  // positions 10 to L - 5 hold none of / . = ?
      {u"http://h.jp/a.jpg", 5, u"23-2004-000004-h.a-a.jpg"},
      {u"http://h/a.jpg", 5, u""},                                               // shorter than 15
      {u"http://abcdefghij.jpg", 5, u""},                                        // nothing from 10 to L - 5
      // A secure link counts every position from one character later: the name of its plain twin.
      {u"https://commons.example.org/a/photo01.jpg", 1235, u"23-2004-001234-coo-photo01.jpg"},
      {u"http://commons.example.org/a/photo01.jpg", 1235, u"23-2004-001234-coo-photo01.jpg"},
      {u"https://ab.c/x/photo01.jpg", 1, u"23-2004-000000-abx-photo01.jpg"},    // 13 is "/": 14
      {u"https://abc../x/photo01.jpg", 1, u"23-2004-000000-abx-photo01.jpg"},   // 13 ".", 14 "/": 15
      {u"https://a.../////a.jpg", 1, u""},  // 13 to 15 all "/": 16, "/" again
      {u"https://h.jp/a.jpg", 5, u"23-2004-000004-h.a-a.jpg"},
      {u"https://h.example/show?id=77.jpg", 5, u"23-2004-000004-h.a-77.jpg"},
      {u"https://h/a.jpg", 5, u""},                                              // shorter than 16
      {u"https://a.bcdefghijk.jpg", 5, u""},  // the "." at 10 is part of the host: not searched
      {u"HTTPS://abxyc.example.jp/p/photo01.jpg", 2, u""},  // capitals count as plain: "/" at 8
  };
  for (const auto& c : cases) {
    auto name = downloadName(c.link, u"01-23-2004", c.cursor);
    EXPECT_EQ(name.value_or(u""), c.name) << std::string(c.link.begin(), c.link.end());
  }
}

// With today's kinds chosen, a file kept for its path's suffix is named from its path, and its name
// ends in that suffix in small letters; a link that is media by the classic rule keeps its name.
TEST(DownloadNameTest, NamesOfTodaysKinds) {
  struct Case {
    std::u16string link;
    std::u16string name;  // empty: no name
  } cases[] = {
      {u"http://cdn.example.com/v/clip.mp4?token=abc", u"23-2004-000004-cde-clip.mp4"},
      {u"http://cdn.example.com/v/clip.MP4?x=1", u"23-2004-000004-cde-clip.mp4"},
      {u"http://cdn.example.com/v/Clip.WebM#t=10", u"23-2004-000004-cde-Clip.webm"},
      {u"http://www.example.jp/p/IMG_0001.JPG", u"23-2004-000004-wwe-IMG_0001.jpg"},
      {u"http://www.example.jp/p/a.b.WEBP?w=1", u"23-2004-000004-wwe-b.webp"},  // the tail rule, on the path
      {u"http://www.example.jp/p/photo.jpg?w=800", u"23-2004-000004-wwe-photo.jpg"},
      {u"http://www.example.jp/p/photo.JPEG", u"23-2004-000004-wwe-photo.jpeg"},
      {u"https://commons.example.org/a/photo01.Jfif", u"23-2004-000004-coo-photo01.jfif"},
      // Media by the classic rule: named from the whole link, as without the choice.
      {u"http://www.example.jp/show?id=77.jpg", u"23-2004-000004-wwe-77.jpg"},
      {u"http://www.example.jp/a.jpg?b.jpg", u"23-2004-000004-wwe-b.jpg"},
      // The path is too short for a tail: no name, as for any link.
      {u"http://h/v.mp4?token=abcdefgh", u""},
  };
  for (const auto& c : cases) {
    auto name = mediaFileName(c.link, true, u"01-23-2004", 5);
    EXPECT_EQ(name.value_or(u""), c.name) << toUtf8(c.link);
  }
  // Without the choice every link is named as downloadName names it.
  for (const std::u16string link : {u"http://www.example.jp/p/IMG_0001.JPG", u"http://cdn.example.com/v/c.mp4?t=a1234"}) {
    EXPECT_EQ(mediaFileName(link, false, u"01-23-2004", 5), downloadName(link, u"01-23-2004", 5)) << toUtf8(link);
  }
#ifdef _WIN32
  // A path that holds a character Windows refuses gives no name, as for any link.
  EXPECT_FALSE(mediaFileName(u"http://www.example.jp/p/a:b.mp4?x=1", true, u"01-23-2004", 5).has_value());
#endif
}

// A name too long for a file system is cut to fit (it was once fetched and dropped without a word):
// whole characters off the end of its stem, its suffix kept, at most 255 bytes of UTF-8, in both
// crawls and alike on every platform (the worked examples of formats.md).
TEST(DownloadNameTest, ANameTooLongIsCutToFit) {
  const std::u16string prefix = u"23-2004-001234-abc-";
  const std::u16string ascii = std::u16string(236, u'L') + u".jpg";  // a tail of 240 bytes
  EXPECT_EQ(*mediaFileName(u"http://abxyc.example.jp/" + ascii, false, u"01-23-2004", 1235),
            prefix + std::u16string(232, u'L') + u".jpg");
  EXPECT_EQ(*mediaFileName(u"http://abxyc.example.jp/" + ascii, true, u"01-23-2004", 1235),
            prefix + std::u16string(232, u'L') + u".jpg");
  std::string escaped;
  for (int i = 0; i < 90; ++i) escaped += "%E5%86%99";  // 写
  const std::optional<std::u16string> kanji =
      readableFileName(u"http://abxyc.example.jp/" + fromUtf8(escaped) + u".jpg", TextEncoding::kUtf8, u"", u"01-23-2004", 1235);
  ASSERT_TRUE(kanji.has_value());
  EXPECT_EQ(*kanji, prefix + std::u16string(77, u'写') + u".jpg");
  EXPECT_EQ(toUtf8(*kanji).size(), 254u);
  // A name that fits stays whole; one of 255 bytes exactly too.
  const std::u16string fits = std::u16string(232, u'L') + u".jpg";
  EXPECT_EQ(*mediaFileName(u"http://abxyc.example.jp/" + fits, false, u"01-23-2004", 1235), prefix + fits);
  // A link of a megabyte gives its name at once.
  const std::u16string huge = u"http://abxyc.example.jp/" + std::u16string(1 << 20, u'x') + u".png";
  EXPECT_EQ(toUtf8(*mediaFileName(huge, false, u"01-23-2004", 1235)).size(), 255u);
}

TEST(DownloadNameTest, NamesNeverHoldASeparator) {
  // The last five characters are not searched: a short file name after a folder keeps the "/".
  EXPECT_FALSE(downloadName(u"http://h.example/d/x/a.rm", u"01-23-2004", 1).has_value());
  EXPECT_EQ(nameTail(u"http://h.example/d/x/a.rm").value_or(u""), u"x/a.rm");
  EXPECT_FALSE(downloadName(std::u16string(u"http://h.example/a\0b.jpg", 24), u"01-23-2004", 1).has_value());
  // Control characters make no file name either; the characters around them do.
  for (char16_t c : {u'\x01', u'\t', u'\n', u'\r', u'\x1F', u'\x7F'}) {
    std::u16string link = u"http://h.example/a_b.jpg";
    link[18] = c;
    EXPECT_FALSE(downloadName(link, u"01-23-2004", 1).has_value()) << static_cast<int>(c);
  }
  for (char16_t c : {u' ', u'~', u'\x80', u'\xA0', u'写'}) {
    std::u16string link = u"http://h.example/a_b.jpg";
    link[18] = c;
    EXPECT_TRUE(downloadName(link, u"01-23-2004", 1).has_value()) << static_cast<int>(c);
  }
}

// A name is only downloaded where it names a file of its own: on Windows ":" would write into a
// stream of another file, and \ * ? " < > | and a trailing dot or space make no file name.
TEST(DownloadNameTest, NamesThatAreNoFileNameOnThisPlatform) {
  struct Case {
    std::u16string tail;
    bool posix, windows;  // whether a name is given
  } cases[] = {
      {u"a:b.jpg", true, false}, {u"a*b.jpg", true, false}, {u"a\"b.jpg", true, false}, {u"a<b.jpg", true, false},
      {u"a>b.jpg", true, false}, {u"a|b.jpg", true, false}, {u"a\\b.jpg", true, false}, {u"ab.jp.", true, false},
      {u"ab.jp ", true, false},  {u"a b.jpg", true, true},  {u"a;b.jpg", true, true},   {u"写真.jpg", true, true},
  };
  for (const Case& c : cases) {
#ifdef _WIN32
    const bool expected = c.windows;
#else
    const bool expected = c.posix;
#endif
    const std::u16string link = u"http://h.example/d/" + c.tail;
    EXPECT_EQ(downloadName(link, u"01-23-2004", 1).has_value(), expected) << toUtf8(c.tail);
    if (expected) {
      EXPECT_EQ(*downloadName(link, u"01-23-2004", 1), u"23-2004-000000-h.a-" + c.tail);
    }
  }
}

TEST(DownloadNameTest, SplitAtTheFirstSlashAfterTheScheme) {
  auto parts = splitLink(u"http://h.example/dir/a.jpg");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->hostPart, u"http://h.example");
  EXPECT_EQ(parts->pathPart, u"dir/a.jpg");
  parts = splitLink(u"https://s.example/a.jpg");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->hostPart, u"https://s.example");  // a secure link splits from position 9 on
  EXPECT_EQ(parts->pathPart, u"a.jpg");
  parts = splitLink(u"https:///a.jpg");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->hostPart, u"https://");
  EXPECT_EQ(parts->pathPart, u"a.jpg");
  EXPECT_FALSE(splitLink(u"http://h.example").has_value());
  EXPECT_FALSE(splitLink(u"https://s.example").has_value());
  EXPECT_FALSE(splitLink(u"https://").has_value());
  EXPECT_FALSE(splitLink(u"http:/").has_value());
}

// A taken name: the number before the suffix, or at the end of a name without one; a name at the
// file system's length limit gives up characters before the number, never half of one.
TEST(DownloadNameTest, NumberedNames) {
  const std::u16string longest = u"17-2026-0000-1-120-" + std::u16string(255 - 19 - 4, u'a') + u".jpg";
  ASSERT_TRUE(fileNameFits(longest));
  ASSERT_FALSE(fileNameFits(longest + u"x"));
  // A name whose numbered name is one unit too long, with a character outside the basic plane
  // (two units) just before its suffix.
  const std::u16string astral = u"17-2026-0000-1-120-" + std::u16string(229, u'a') + u"\U0001F600.jpg";
  struct Case {
    std::u16string name;
    int n;
    std::u16string numbered;
  } cases[] = {
      {u"17-2026-0000-1-120-old.jpg", 2, u"17-2026-0000-1-120-old-2.jpg"},
      {u"17-2026-0000-1-120-old.jpg", 3, u"17-2026-0000-1-120-old-3.jpg"},
      {u"17-2026-0000-1-120-old.jpg", 12, u"17-2026-0000-1-120-old-12.jpg"},
      {u"23-2004-000004-cde-Clip.webm", 2, u"23-2004-000004-cde-Clip-2.webm"},
      {u"23-2004-000004-cde-a.b.jpeg", 2, u"23-2004-000004-cde-a.b-2.jpeg"},  // the last "." only
      {u"23-2004-000004-cde-clipmpeg", 2, u"23-2004-000004-cde-clipmpeg-2"},    // no suffix
      {u"23-2004-000004-h.a-photo", 2, u"23-2004-000004-h.a-photo-2"},          // a "." that starts no suffix
      {u"23-2004-000004-cde-photo.", 2, u"23-2004-000004-cde-photo.-2"},
      {longest, 2, longest.substr(0, 255 - 4 - 2) + u"-2.jpg"},
      {longest, 10, longest.substr(0, 255 - 4 - 3) + u"-10.jpg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(numberedName(c.name, c.n), c.numbered) << toUtf8(c.name) << " " << c.n;
    EXPECT_TRUE(fileNameFits(numberedName(c.name, c.n)));
  }
  const std::u16string cut = numberedName(astral, 2);
  EXPECT_TRUE(fileNameFits(cut));
  EXPECT_EQ(cut.substr(cut.size() - 6), u"-2.jpg");
  const char16_t before = cut[cut.size() - 7];
  EXPECT_FALSE(before >= 0xD800 && before <= 0xDFFF) << "half a character left before the number";
}

TEST(DownloadNameTest, KeptCountText) {
  struct Case {
    long count;
    std::u16string text;
  } cases[] = {{0, u"   0"}, {7, u"   7"}, {1234, u"1234"}, {12345, u"2345"}, {-1, u"  -1"}};
  for (const auto& c : cases) EXPECT_EQ(keptCountText(c.count), c.text);
}

}  // namespace
}  // namespace harvalo
