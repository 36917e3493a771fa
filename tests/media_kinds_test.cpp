// The table of video and image kinds: what each way of matching finds, the name source of a link
// kept by its path, and the guide's table, which must list the code's kinds as they are.
#include "media_kinds.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cp932.h"
#include "text.h"

namespace harvalo {
namespace {

TEST(MediaKindsTest, ClassicMatchesExactlyAndTodaysOnThePathInAnyCase) {
  struct Case {
    std::u16string link;
    int off, on;  // 0 none, 'v' video, 'i' image; by path: 'V', 'I'
  } cases[] = {
      {u"http://h/a.mpg", 'v', 'v'},           {u"http://h/a.jpeg", 'i', 'i'},        {u"http://h/x?f=a.rm", 'v', 'v'},
      {u"http://h/a.MPG", 0, 'V'},             {u"http://h/a.mpg?x", 0, 'V'},         {u"http://h/a.mp4", 0, 'V'},
      {u"http://h/a.OGV#t", 0, 'V'},           {u"http://h/a.JFIF", 0, 'I'},          {u"http://h/a.bmp?", 0, 'I'},
      {u"http://h/a.mp4x", 0, 0},              {u"http://h/a.html", 0, 0},            {u"", 0, 0},
      {u"http://h/a.mp4?b#c.jpg", 'i', 'i'},     {u"http://h/a#b?c.mp4", 0, 0},         {u".webp", 0, 'I'},
  };
  auto code = [](const std::optional<MediaMatch>& m) {
    if (!m) return 0;
    const int letter = m->kind == MediaKind::kVideo ? 'v' : 'i';
    return m->byPath ? letter - 'a' + 'A' : letter;
  };
  for (const Case& c : cases) {
    EXPECT_EQ(code(mediaKindOf(c.link, false)), c.off) << toUtf8(c.link);
    EXPECT_EQ(code(mediaKindOf(c.link, true)), c.on) << toUtf8(c.link);
  }
}

TEST(MediaKindsTest, ANameSourceEndsInItsSuffixInSmallLetters) {
  EXPECT_EQ(nameSourceOf(u"http://h/d/Clip.MP4?token=abc#t", true), u"http://h/d/Clip.mp4");
  EXPECT_EQ(nameSourceOf(u"http://h/d/Clip.MP4?token=abc#t", false), u"http://h/d/Clip.MP4?token=abc#t");
  EXPECT_EQ(nameSourceOf(u"http://h/view?f=a.jpg", true), u"http://h/view?f=a.jpg");  // classic: the whole link
  EXPECT_EQ(nameSourceOf(u"http://h/page.html", true), u"http://h/page.html");
  // Every suffix of the table is written in small letters, and none is another's end.
  for (const MediaSuffix& s : kMediaSuffixes) {
    for (char16_t c : s.suffix) EXPECT_FALSE(c >= u'A' && c <= u'Z') << toUtf8(s.suffix);
    for (const MediaSuffix& t : kMediaSuffixes) {
      if (&s == &t) continue;
      EXPECT_FALSE(endsWithIgnoringCase(s.suffix, t.suffix)) << toUtf8(s.suffix) << " " << toUtf8(t.suffix);
    }
  }
}

// The guide's table of kinds has a row for videos and one for images, each with the classic kinds
// and today's kinds in the order of the code's table.
TEST(MediaKindsTest, TheGuideListsTheKindsOfTheTable) {
  std::ifstream in(HARVALO_GUIDE_FILE, std::ios::binary);
  ASSERT_TRUE(in) << HARVALO_GUIDE_FILE;
  std::stringstream text;
  text << in.rdbuf();
  const std::u16string guide = fromUtf8(text.str());
  for (MediaKind kind : {MediaKind::kVideo, MediaKind::kImage}) {
    std::u16string classic, today;
    for (const MediaSuffix& s : kMediaSuffixes) {
      if (s.kind != kind) continue;
      std::u16string& column = s.today ? today : classic;
      column += (column.empty() ? u"`" : u" `") + std::u16string(s.suffix) + u"`";
    }
    const std::u16string row =
        (kind == MediaKind::kVideo ? u"| 動画 | " : u"| 画像 | ") + classic + u" | " + today + u" |";
    EXPECT_NE(guide.find(row), std::u16string::npos) << toUtf8(row);
  }
}

}  // namespace
}  // namespace harvalo
