// cp932 conversion: round trips of the characters the data files hold, the replacement rules for
// what cannot be decoded or encoded, and cuts that never split a double-byte character.
#include "cp932.h"

#include <gtest/gtest.h>

namespace harvalo {
namespace {

TEST(Cp932Test, RoundTripsJapaneseAndAscii) {
  const std::u16string texts[] = {
      u"http://example.jp/a_b?c=d&e", u"調査完了です！！", u"ﾊﾝｶｸｶﾅ", u"表示", u"ソ能", u"①Ⅰ㈱", u"\\~", u"",
  };
  for (const auto& text : texts) {
    std::string bytes = toCp932(text);
    EXPECT_EQ(fromCp932(bytes), text);
  }
}

TEST(Cp932Test, KnownBytes) {
  EXPECT_EQ(toCp932(u"あ"), "\x82\xA0");
  EXPECT_EQ(toCp932(u"表"), "\x95\x5C");  // trail byte 0x5C is not a backslash
  EXPECT_EQ(fromCp932("\x95\x5C"), u"表");
  EXPECT_EQ(toCp932(u"ｱ"), "\xB1");
  EXPECT_EQ(fromCp932("\x81\x5F"), u"＼");
}

TEST(Cp932Test, UndecodableBytesBecomeReplacementCharacters) {
  EXPECT_EQ(fromCp932("a\x80" "b"), u"a\uFFFDb");
  EXPECT_EQ(fromCp932("a\x82"), u"a\uFFFD");  // a lead byte at the end
  EXPECT_EQ(fromCp932("\xFF\xFF"), u"\uFFFD\uFFFD");
  EXPECT_EQ(fromCp932("\x82\xA0\x80\x82\xA0"), u"あ\uFFFDあ");
}

TEST(Cp932Test, UnencodableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(toCp932(u"a\u00E9b"), "a?b");
  EXPECT_EQ(toCp932(u"x\U0001F600y"), "x?y");  // one "?" for a surrogate pair
  EXPECT_EQ(toCp932(u"\u4E02あ"), "?\x82\xA0");
  EXPECT_EQ(toCp932(u"\xD800"), "?");  // a lone surrogate
}

TEST(Cp932Test, CutNeverSplitsADoubleByteCharacter) {
  EXPECT_EQ(toCp932Cut(u"abc", 2), "ab");
  EXPECT_EQ(toCp932Cut(u"aあ", 2), "a");
  EXPECT_EQ(toCp932Cut(u"aあ", 3), "a\x82\xA0");
  EXPECT_EQ(toCp932Cut(u"ｱあ", 2), "\xB1");
  EXPECT_EQ(toCp932Cut(u"abc", 10), "abc");
}

TEST(Cp932Test, Utf8) {
  EXPECT_EQ(fromUtf8("環境設定"), u"環境設定");
  EXPECT_EQ(toUtf8(u"環境設定"), "環境設定");
  EXPECT_EQ(fromUtf8("a\xFF"), u"a\uFFFD");
}

}  // namespace
}  // namespace harvalo
