// Lines of a caption wrapped to a width, the Japanese way: a line may break between any two
// characters, except that no line begins with a closing mark or small kana ("。", "、", "！", "ー",
// "ょ", ...: the character before goes down with it), a run of Latin letters and digits stays whole
// where it can, and blanks (" ", "　") at a break hang past the edge instead of starting the next
// line. A line break in the text always breaks. For windows whose toolkit breaks only at blanks.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace harvalo {

// `width` measures a piece of text as it is drawn; each line measures at most `room` (a single
// character wider than that stands on a line of its own).
std::vector<std::u16string> wrapLines(std::u16string_view text, int room,
                                      const std::function<int(std::u16string_view)>& width);

}  // namespace harvalo
