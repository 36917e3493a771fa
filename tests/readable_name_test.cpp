// Names on disk a user can read, with today's web chosen: the tail of an ASCII address decoded in
// the encoding it was made in, the characters Windows refuses made "_", long names cut before their
// suffix, files named by their first bytes; the same names on every platform (these tests run on
// Linux and under Wine).
#include "readable_name.h"

#include <gtest/gtest.h>

#include "cp932.h"
#include "download_name.h"
#include "web_address.h"

namespace harvalo {
namespace {

constexpr const char16_t* kToday = u"01-23-2004";

// The name of the file at what a page wrote, formed as the crawl forms it.
std::string nameOf(std::u16string_view written, TextEncoding encoding = TextEncoding::kUtf8,
                   std::u16string_view kindSuffix = u"") {
  const std::optional<std::string> address = formAddress(written, encoding);
  if (!address) return "(no address)";
  const std::optional<std::u16string> name =
      readableFileName(fromUtf8(*address), encoding, kindSuffix, kToday, 1235);
  return name ? toUtf8(*name) : "(no name)";
}

TEST(ReadableNameTest, NamesOfTodaysWeb) {
  constexpr auto kSjis = TextEncoding::kShiftJis;
  std::u16string kanji80;
  for (int i = 0; i < 80; ++i) kanji80 += u"漢";
  struct Case {
    const char* what;
    std::u16string address;
    TextEncoding encoding;
    std::string name;
  } cases[] = {
      {"a Japanese name", u"http://photo.example.jp/p/写真 01.jpg", TextEncoding::kUtf8,
       "23-2004-001234-pho-写真 01.jpg"},
      {"half-width katakana", u"http://photo.example.jp/p/ｶﾒﾗ.png", TextEncoding::kUtf8, "23-2004-001234-pho-ｶﾒﾗ.png"},
      {"a name the page wrote escaped", u"http://photo.example.jp/p/%E7%8C%AB02.jpg", TextEncoding::kUtf8,
       "23-2004-001234-pho-猫02.jpg"},
      {"... in small letters", u"http://photo.example.jp/p/%e7%8c%ab02.jpg", TextEncoding::kUtf8,
       "23-2004-001234-pho-猫02.jpg"},
      {"the same name from a Shift_JIS page", u"http://photo.example.jp/p/猫02.jpg", kSjis, "23-2004-001234-pho-猫02.jpg"},
      {"a name in a Shift_JIS query", u"http://photo.example.jp/get?file=猫.jpg", kSjis, "23-2004-001234-pho-猫.jpg"},
      {"a character Shift_JIS cannot hold, in the query", u"http://photo.example.jp/get?f=🌸.jpg", kSjis,
       "23-2004-001234-pho-🌸.jpg"},
      {"an escape that is no character stays as written", u"http://photo.example.jp/p/%FF%E7.jpg", TextEncoding::kUtf8,
       "23-2004-001234-pho-%FF%E7.jpg"},
      {"characters Windows refuses", u"http://photo.example.jp/p/a%3Cb%3E%22c%22%7C%3F*.jpg", TextEncoding::kUtf8,
       "23-2004-001234-pho-a_b__c____.jpg"},
      {"a slash the page escaped", u"http://photo.example.jp/get?f=a%2Fb.jpg", TextEncoding::kUtf8,
       "23-2004-001234-pho-a_b.jpg"},
      {"a host letter Windows refuses", u"http://ab.e:8080/x/photo01.jpg", TextEncoding::kUtf8,
       "23-2004-001234-ab_-photo01.jpg"},
      {"today's kinds by the path", u"http://cdn.example.com/v/動画.MP4?token=abc", TextEncoding::kUtf8,
       "23-2004-001234-cde-動画.mp4"},
  };
  for (const Case& c : cases) EXPECT_EQ(nameOf(c.address, c.encoding), c.name) << c.what;

  // Eighty kanji make 240 bytes: with the fields before them, the name is cut to 255 bytes of
  // UTF-8, before its suffix, whole characters only.
  const std::string cut = nameOf(u"http://photo.example.jp/p/" + kanji80 + u".jpg");
  EXPECT_EQ(cut.size(), 19 + 77 * 3 + 4u) << cut;
  EXPECT_EQ(cut.substr(cut.size() - 7), "漢.jpg");
  EXPECT_TRUE(fitsEveryFileSystem(fromUtf8(cut)));
}

TEST(ReadableNameTest, FilesNamedByTheirFirstBytes) {
  struct Case {
    const char* what;
    std::u16string address;
    std::u16string suffix;
    std::string name;
  } cases[] = {
      {"a number", u"http://img.example.jp/media/12345", u".jpg", "23-2004-001234-ime-12345.jpg"},
      {"a query", u"http://img.example.jp/img?id=7&w=1600", u".png", "23-2004-001234-ime-img.png"},
      {"a framework's image address", u"http://img.example.jp/_next/image?url=%2Fimages%2Fa.jpg&w=3840&q=75", u".webp",
       "23-2004-001234-ime-a.webp"},
      {"... that names a Japanese file", u"http://img.example.jp/_next/image?url=%2Fi%2F%E7%8C%AB.jpg&w=64", u".jpg",
       "23-2004-001234-ime-猫.jpg"},
      {"a folder", u"http://img.example.jp/media/", u".jpg", "23-2004-001234-ime-index.jpg"},
  };
  for (const Case& c : cases) EXPECT_EQ(nameOf(c.address, TextEncoding::kUtf8, c.suffix), c.name) << c.what;
}

TEST(ReadableNameTest, NumberedNamesFitEveryFileSystemAlike) {
  std::u16string long90;
  for (int i = 0; i < 90; ++i) long90 += u"写";
  // 270 bytes of UTF-8 but 90 units: cut on every platform alike, not only where bytes count.
  const std::u16string numbered = numberedName(long90 + u".jpg", 2);
  EXPECT_TRUE(fitsEveryFileSystem(numbered));
  EXPECT_EQ(toUtf8(numbered.substr(numbered.size() - 6)), "-2.jpg");
  EXPECT_EQ(numbered.size(), 83u + 6);
  EXPECT_EQ(toUtf8(numberedName(u"a.b.jpg", 3)), "a.b-3.jpg");
}

TEST(ReadableNameTest, DecodingAndCharacters) {
  EXPECT_EQ(toUtf8(decodedNameText(u"%94L%2B&#127800;&#x41;&#0;&#55296;", TextEncoding::kShiftJis)),
            "猫+🌸A&#0;&#55296;");
  EXPECT_EQ(toUtf8(decodedNameText(u"%C7%AD", TextEncoding::kEucJp)), "猫");
  EXPECT_EQ(toUtf8(decodedNameText(u"%C7", TextEncoding::kEucJp)), "%C7");
  EXPECT_EQ(toUtf8(withAcceptedCharacters(u"a\tb. .")), "a_b___");
  EXPECT_EQ(suffixStart(u"a.tar.gz"), 5u);
  EXPECT_EQ(suffixStart(u"a.写"), 3u);
}

}  // namespace
}  // namespace harvalo
