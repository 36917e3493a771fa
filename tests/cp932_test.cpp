// cp932 conversion: round trips of the characters the data files hold, the replacement rules for
// what cannot be decoded or encoded, and cuts that never split a double-byte character.
#include "cp932.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace harvalo {
namespace {

// The table of Windows for code page 932 (tests/cp932_table/, written by its code-page functions)
// in both directions, on every platform: the same bytes give the same text, and the same text
// the same bytes.
std::string tableFile(const char* name) {
  std::ifstream in(std::string(HARVALO_CP932_TABLE_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

char16_t unitAt(const std::string& bytes, size_t at) {
  return static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

TEST(Cp932Test, TheTableOfWindowsBothWays) {
  const std::string decode = tableFile("decode.bin");
  ASSERT_EQ(decode.size(), 256u * 2 + 60u * 256 * 4);
  int wrong = 0;
  for (int b = 0; b < 256; ++b) {
    const std::u16string expected(1, unitAt(decode, static_cast<size_t>(b) * 2));
    const std::u16string got = fromCp932(std::string(1, static_cast<char>(b)));
    if (got != expected && ++wrong <= 10) ADD_FAILURE() << std::hex << "byte " << b << " gives " << got[0];
  }
  size_t at = 512;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead > 0x9F && lead < 0xE0) continue;
    for (int trail = 0; trail < 256; ++trail, at += 4) {
      std::u16string expected(1, unitAt(decode, at));
      if (unitAt(decode, at + 2) != 0 || expected[0] == 0xFFFD) expected += unitAt(decode, at + 2);
      const std::u16string got = fromCp932(std::string{static_cast<char>(lead), static_cast<char>(trail)});
      if (got != expected && ++wrong <= 10) {
        ADD_FAILURE() << std::hex << "bytes " << lead << " " << trail << " give " << got[0] << ", not " << expected[0];
      }
    }
  }
  const std::string encode = tableFile("encode.bin");
  ASSERT_GT(encode.size(), 9000u * 4);
  std::vector<std::string> expectedBytes(0x10000, "?");
  for (size_t i = 0; i + 4 <= encode.size(); i += 4) {
    expectedBytes[unitAt(encode, i)] = encode[i + 3] == 0 ? encode.substr(i + 2, 1) : encode.substr(i + 2, 2);
  }
  for (uint32_t u = 0; u < 0x10000; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    const std::string got = toCp932(std::u16string(1, static_cast<char16_t>(u)));
    if (got != expectedBytes[u] && ++wrong <= 400) {
      ADD_FAILURE() << std::hex << "U+" << u << " gives " << static_cast<int>(static_cast<unsigned char>(got[0]))
                    << (got.size() > 1 ? " " + std::to_string(static_cast<unsigned char>(got[1])) : "") << " not "
                    << static_cast<int>(static_cast<unsigned char>(expectedBytes[u][0]));
    }
  }
  EXPECT_EQ(wrong, 0);
}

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

TEST(Cp932Test, UndecodableBytesBecomeReplacementCharactersAndTakeNothingWithThem) {
  EXPECT_EQ(fromCp932("\x82\x20\x62"), u"\uFFFD b");  // a lead byte before a space: the space stays
  EXPECT_EQ(fromCp932("a\x82"), u"a\uFFFD");          // a lead byte at the end
  EXPECT_EQ(fromCp932("\x81\x7F\x82\xA0"), u"\uFFFD\x7Fあ");
  EXPECT_EQ(fromCp932("\x82\xA0\x85\x40\x82\xA0"), u"あ\uFFFD@あ");  // 85 40 is no character
}

TEST(Cp932Test, TheBytesOfPrivateUseComeBackUnchanged) {
  // 80, A0 and FD to FF stand for characters of their own in the table of Windows.
  const std::string bytes = "\x80\xA0\xFD\xFE\xFF";
  EXPECT_EQ(fromCp932(bytes), u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3");
  EXPECT_EQ(toCp932(fromCp932(bytes)), bytes);
}

TEST(Cp932Test, UnencodableCharactersBecomeQuestionMarksNeverLookAlikes) {
  EXPECT_EQ(toCp932(u"a\u00E9b"), "a?b");            // C:\déjà must not become C:\deja
  EXPECT_EQ(toCp932(u"x\U0001F600y"), "x?y");        // one "?" for a surrogate pair
  EXPECT_EQ(toCp932(u"\u4E02あ"), "?\x82\xA0");
  EXPECT_EQ(toCp932(u"\xD800"), "?");                // a lone surrogate
  EXPECT_EQ(toCp932(u"\u301C\u2016\u2212\u2014\u203E\u00A5"), "??????");
  EXPECT_EQ(toCp932(u"\uFF5E\u2225\uFF0D\u2015"), "\x81\x60\x81\x61\x81\x7C\x81\x5C");  // their own forms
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
