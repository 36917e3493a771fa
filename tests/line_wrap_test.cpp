// Wrapping a caption the Japanese way, measured with one unit per character (two for a Latin
// letter's pair, as a proportional font would give neither).
#include "line_wrap.h"

#include <gtest/gtest.h>

#include "cp932.h"

namespace harvalo {
namespace {

int units(std::u16string_view text) { return static_cast<int>(text.size()); }

TEST(LineWrapTest, BreaksBetweenCharactersTheJapaneseWay) {
  struct Case {
    const char16_t* text;
    int room;
    std::vector<std::u16string> lines;
  } cases[] = {
      {u"", 10, {u""}},
      {u"あいうえお", 10, {u"あいうえお"}},
      {u"あいうえおかきくけこさし", 5, {u"あいうえお", u"かきくけこ", u"さし"}},
      // No line begins with a closing mark or small kana: the character before goes down too.
      {u"発生します。次へ", 5, {u"発生しま", u"す。次へ"}},
      {u"あいうえお、かき", 5, {u"あいうえ", u"お、かき"}},
      {u"ちょっとだけ", 2, {u"ち", u"ょっ", u"とだ", u"け"}},
      // Blanks at a break hang past the edge and begin no line, whether ASCII or ideographic.
      {u"あいうえお　　　  かきく", 5, {u"あいうえお", u"かきく"}},
      // A Latin word stays whole where it can, and is cut only when it fills a line by itself.
      {u"設定Harvaloを", 7, {u"設定", u"Harvalo", u"を"}},
      {u"Harvalo", 4, {u"Harv", u"alo"}},
      // A line break in the text always breaks; CR LF counts as one.
      {u"あい\r\nうえ\nお", 10, {u"あい", u"うえ", u"お"}},
      // A character wider than the room stands alone.
      {u"あいう", 0, {u"あ", u"い", u"う"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wrapLines(c.text, c.room, units), c.lines) << toUtf8(c.text) << " in " << c.room;
  }
}

// The settings window's caution, in a width that holds its first sentence pair but not the
// second: the break falls after "。" at the blanks, never inside "します".
TEST(LineWrapTest, TheCautionBreaksAtItsBlanks) {
  const std::u16string caution =
      u"( 注意 ) Harvaloは、終了して設定して下さい。起動した状態だと予期せぬエラーが発生します。　　　     "
      u"設定を終了してからHarvaloを再起動して下さい！！！";
  const std::u16string first = u"( 注意 ) Harvaloは、終了して設定して下さい。起動した状態だと予期せぬエラーが発生します。";
  EXPECT_EQ(wrapLines(caution, units(first) + 2, units),
            (std::vector<std::u16string>{first, u"設定を終了してからHarvaloを再起動して下さい！！！"}));
}

}  // namespace
}  // namespace harvalo
