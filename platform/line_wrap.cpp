// Wrapping a caption to a width (see line_wrap.h).
#include "line_wrap.h"

namespace harvalo {
namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\u3000'; }

// Characters that must not begin a line.
bool beginsNoLine(char16_t c) {
  static constexpr std::u16string_view kClosing =
      u"、。，．,.！？!?）)」』】〕〉》］]｝}・：；:;ーぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ々〜～";
  return kClosing.find(c) != std::u16string_view::npos;
}

bool isLatinWordCharacter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

}  // namespace

std::vector<std::u16string> wrapLines(std::u16string_view text, int room,
                                      const std::function<int(std::u16string_view)>& width) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t lineEnd = std::min(text.find(u'\n', start), text.size());
    std::u16string_view rest = text.substr(start, lineEnd - start);
    if (!rest.empty() && rest.back() == u'\r') rest.remove_suffix(1);
    // One paragraph: greedy, breaking before the first character that does not fit.
    do {
      size_t fit = 0;  // characters of `rest` on this line
      size_t inked = 0;  // of them, up to the last one that is not a blank
      while (fit < rest.size()) {
        if (isBlank(rest[fit])) {
          ++fit;  // blanks hang past the edge
          continue;
        }
        if (width(rest.substr(0, fit + 1)) > room && inked > 0) break;
        inked = ++fit;
      }
      size_t breakAt = fit;
      if (breakAt < rest.size() && !isBlank(rest[breakAt])) {
        // Not before a closing mark or small kana: the character before goes down with it.
        while (breakAt > 1 && beginsNoLine(rest[breakAt]) && !isBlank(rest[breakAt - 1])) --breakAt;
        // Not inside a Latin word, unless it fills the whole line.
        size_t word = breakAt;
        while (word > 0 && isLatinWordCharacter(rest[word - 1]) && isLatinWordCharacter(rest[breakAt])) --word;
        if (word > 0) breakAt = word;
        if (breakAt == 0) breakAt = fit;  // nothing better: as it fits
      }
      std::u16string_view line = rest.substr(0, breakAt);
      while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
      lines.emplace_back(line);
      rest.remove_prefix(breakAt);
      while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
    } while (!rest.empty());
    start = lineEnd + 1;
  }
  return lines;
}

}  // namespace harvalo
