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

// What the first bytes of each kind are: real files' first bytes are taken, a page, a text, an
// empty or truncated body, or a file of another kind is not.
TEST(MediaKindsTest, ABodyStartsAsAFileOfItsKindOrIsNot) {
  using namespace std::string_literals;
  const std::string jpeg = "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01"s;
  const std::string png = "\x89PNG\r\n\x1A\n\x00\x00\x00\rIHDR"s;
  const std::string iso = "\x00\x00\x00\x18" "ftypmp42\x00\x00\x00\x00"s;
  const std::string ebml = "\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01"s;
  const std::string asf = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"s;
  const std::string pack = "\x00\x00\x01\xBA\x44\x00\x04\x00"s;
  struct Case {
    std::u16string suffix;
    std::string head;
    bool kind;
  } cases[] = {
      {u".jpg", jpeg, true},
      {u"jpeg", jpeg, true},
      {u".jfif", jpeg, true},
      {u".png", png, true},
      {u".webp", "RIFF\x24\x00\x00\x00WEBPVP8 \x18\x00"s, true},
      {u".avif", "\x00\x00\x00\x1C" "ftypavif\x00\x00"s, true},
      {u".bmp", "BM\x36\x00\x0C\x00\x00\x00\x00\x00\x36\x00"s, true},
      {u".mp4", iso, true},
      {u".m4v", "\x00\x00\x00\x1C" "ftypM4V \x00\x00"s, true},
      {u".mov", "\x00\x00\x00\x14" "ftypqt  \x00\x00"s, true},
      {u".mov", "\x00\x00\x00\x08wide\x00\x10mdat"s, true},  // QuickTime before the ftyp box
      {u".webm", ebml, true},
      {u".mkv", ebml, true},
      {u".ogv", "OggS\x00\x02\x00\x00"s, true},
      {u".avi", "RIFF\x24\x00\x00\x00" "AVI LIST"s, true},
      {u".wmv", asf, true},
      {u".asf", asf, true},
      {u".mpg", pack, true},
      {u"mpeg", "\x00\x00\x01\xB3\x16\x00\xF0\x15"s, true},  // a video elementary stream
      {u".rm", ".RMF\x00\x00\x00\x12\x00\x01"s, true},
      // Not the file its name says.
      {u".jpg", "<!DOCTYPE html><html><head><title>404 Not Found</title>", false},
      {u".jpg", "  \r\n\t <html><body>Forbidden</body></html>\r\n", false},  // HTML after blanks
      {u".jpg", "\xEF\xBB\xBF<html>", false},                                   // after a byte-order mark
      {u".mp4", "{\"error\":\"not found\"}", false},
      {u".jpg", "", false},                                                       // an empty body
      {u".jpg", "\xFF\xD8"s, false},                                               // truncated
      {u".png", "\x89PN"s, false},
      {u".webp", "RIFF\x24\x00\x00\x00WEB"s, false},
      {u".bmp", "BM is what this text begins with", false},  // text that starts like a kind
      {u".ogv", "OggS, said the page", false},
      {u".jpg", png, false},  // a file of another kind
      {u".mp4", jpeg, false},
      {u".webp", "RIFF\x24\x00\x00\x00" "AVI LIST"s, false},
      {u".avi", "RIFF\x24\x00\x00\x00WEBPVP8 "s, false},
      {u".avif", ebml, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(startsAsItsKind(c.suffix, c.head), c.kind) << toUtf8(c.suffix) << " " << c.head.size() << " bytes";
  }
  // Every kind has a way to start, and every way belongs to a kind.
  for (const MediaSuffix& k : kMediaSuffixes) {
    bool found = false;
    for (const MediaSignature& s : kMediaSignatures) found = found || s.suffix == k.suffix;
    EXPECT_TRUE(found) << toUtf8(k.suffix);
  }
  for (const MediaSignature& s : kMediaSignatures) {
    bool found = false;
    for (const MediaSuffix& k : kMediaSuffixes) found = found || s.suffix == k.suffix;
    EXPECT_TRUE(found) << toUtf8(s.suffix);
    EXPECT_LE(s.second.at + s.second.bytes.size(), kMediaHeadBytes);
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
