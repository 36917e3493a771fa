// The encodings of the web: labels as the standard lists them, decoding and the encoding of a URL's
// query, on every platform (the core's tests run under Wine too).
#include "text_encoding.h"

#include <gtest/gtest.h>

#include "cp932.h"

namespace harvalo {
namespace {

TEST(TextEncodingTest, LabelsAsTheStandardListsThem) {
  struct Case {
    std::string_view label;
    std::optional<TextEncoding> encoding;
  } cases[] = {
      {"utf-8", TextEncoding::kUtf8},
      {" UTF8\t", TextEncoding::kUtf8},
      {"unicode-1-1-utf-8", TextEncoding::kUtf8},
      {"Shift_JIS", TextEncoding::kShiftJis},
      {"sjis", TextEncoding::kShiftJis},
      {"Windows-31J", TextEncoding::kShiftJis},
      {"x-sjis", TextEncoding::kShiftJis},
      {"ms_kanji", TextEncoding::kShiftJis},
      {"ms932", TextEncoding::kShiftJis},
      {"csshiftjis", TextEncoding::kShiftJis},
      {"EUC-JP", TextEncoding::kEucJp},
      {"iso-2022-jp", TextEncoding::kIso2022Jp},
      {"iso-8859-1", TextEncoding::kWindows1252},  // every latin-1 label is windows-1252
      {"latin1", TextEncoding::kWindows1252},
      {"us-ascii", TextEncoding::kWindows1252},
      {"utf-16", TextEncoding::kUtf16Le},
      {"utf-16be", TextEncoding::kUtf16Be},
      {"iso-2022-kr", TextEncoding::kReplacement},
      {"x-user-defined", TextEncoding::kXUserDefined},
      {"gb2312", TextEncoding::kGbk},
      {"windows-949", TextEncoding::kEucKr},
      {"shift_jis2004", std::nullopt},
      {"utf-7", std::nullopt},
      {"", std::nullopt},
      {"utf 8", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(encodingOfLabel(c.label), c.encoding) << c.label;
  EXPECT_EQ(encodingName(*encodingOfLabel("sjis")), "Shift_JIS");
  EXPECT_EQ(encodingName(*encodingOfLabel("latin1")), "windows-1252");
}

TEST(TextEncodingTest, DecodesEachEncoding) {
  struct Case {
    TextEncoding encoding;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {TextEncoding::kUtf8, "\xE5\x86\x99\xE7\x9C\x9F \xF0\x9F\x8C\xB8", u"写真 🌸"},
      {TextEncoding::kUtf8, "a\xFF" "b", u"a\uFFFDb"},
      // Windows-31J: "~" and "\" stay themselves, 〜 is the table's FF5E, the NEC ① is there.
      {TextEncoding::kShiftJis, "~\\\x81\x60\x87\x40\x94\x4C", u"~\\～①猫"},
      {TextEncoding::kEucJp, "\xBC\xCC\xBF\xBF\x8E\xB6", u"写真ｶ"},
      {TextEncoding::kIso2022Jp, "a\x1B$B<L??\x1B(Bb", u"a写真b"},
      {TextEncoding::kWindows1252, "\x80\x9F\xE9", u"€Ÿé"},
      {TextEncoding::kKoi8R, "\xF6", u"Ж"},
      {TextEncoding::kIbm866, "\x86", u"Ж"},
      {TextEncoding::kGbk, "\xD6\xD0", u"中"},
      {TextEncoding::kBig5, "\xA4\xA4", u"中"},
      {TextEncoding::kEucKr, "\xC7\xD1", u"한"},
      {TextEncoding::kUtf16Le, std::string("a\0\x3C\xD8\x38\xDF", 6), u"a🌸"},
      {TextEncoding::kUtf16Be, std::string("\0a\xD8\x3D", 4) + "x", u"a\uFFFD\uFFFD"},  // a lone half, an odd byte
      {TextEncoding::kReplacement, "anything", u"\uFFFD"},
      {TextEncoding::kReplacement, "", u""},
      {TextEncoding::kXUserDefined, "a\x80\xFF", u"a\uF780\uF7FF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toUtf8(decodeText(c.bytes, c.encoding)), toUtf8(c.text)) << encodingName(c.encoding);
  }
}

TEST(TextEncodingTest, EucJpHoldsTheCharactersOfShiftJis) {
  // Its JIS X 0208 is Shift_JIS's, NEC's row 13 and its selection of IBM's characters included,
  // read and written alike on every platform.
  EXPECT_EQ(toUtf8(decodeText("\xAD\xA1\xA1\xC1\xF9\xA1", TextEncoding::kEucJp)), "①～纊");
  EXPECT_EQ(encodeForUrl(u"①～ｶ", TextEncoding::kEucJp), "\xAD\xA1\xA1\xC1\x8E\xB6");
  // JIS X 0212 after 8F is one character, where the platform's table holds it (Wine's does not),
  // and never takes the bytes after it.
  const std::string supplementary = toUtf8(decodeText("\x8F\xB0\xA1x\xA1", TextEncoding::kEucJp));
  EXPECT_TRUE(supplementary == "丂x\uFFFD" || supplementary == "\uFFFDx\uFFFD") << supplementary;
}

TEST(TextEncodingTest, AQueryInEachEncoding) {
  struct Case {
    TextEncoding encoding;
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {TextEncoding::kUtf8, u"猫 🌸", "\xE7\x8C\xAB \xF0\x9F\x8C\xB8"},
      {TextEncoding::kShiftJis, u"猫=①", "\x94\x4C=\x87\x40"},
      // What cp932 cannot hold is a reference, a look-alike too: the page's own bytes never lie.
      {TextEncoding::kShiftJis, u"🌸𠮷¥", "%26%23127800%3B%26%23134071%3B%26%23165%3B"},
      {TextEncoding::kEucJp, u"猫🌸", "\xC7\xAD%26%23127800%3B"},
      {TextEncoding::kIso2022Jp, u"猫a", "\x1B$BG-\x1B(Ba"},
      {TextEncoding::kWindows1252, u"é猫", "\xE9%26%2329483%3B"},
      {TextEncoding::kUtf16Le, u"猫", "\xE7\x8C\xAB"},  // UTF-16 pages write their queries in UTF-8
      {TextEncoding::kReplacement, u"猫", "\xE7\x8C\xAB"},
      {TextEncoding::kXUserDefined, u"a\uF780猫", "a\x80%26%2329483%3B"},
      {TextEncoding::kUtf8, u"a\xD800" "b", "a\xEF\xBF\xBD" "b"},
  };
  for (const Case& c : cases) EXPECT_EQ(encodeForUrl(c.text, c.encoding), c.bytes) << encodingName(c.encoding);
  EXPECT_EQ(urlQueryEncoding(TextEncoding::kUtf16Be), TextEncoding::kUtf8);
  EXPECT_EQ(urlQueryEncoding(TextEncoding::kShiftJis), TextEncoding::kShiftJis);
}

}  // namespace
}  // namespace harvalo
