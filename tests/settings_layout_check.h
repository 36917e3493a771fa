// The settings window's layout, checked the same way on every toolkit: the client area, every
// control's place in twips and its caption, and the order of the Tab key, as the user meets them.
// The Qt window's test and the Win32 window's test (under Wine) run this one check on their window.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace harvalo::testing {

struct PixelRect {
  int left = 0, top = 0, width = 0, height = 0;
};

struct SettingsWindowProbe {
  std::function<int(int twips)> pixels;                                    // twips on this window's screen
  std::function<PixelRect()> clientArea;
  std::function<std::optional<PixelRect>(const std::string& name)> place;  // nothing: no such control
  std::function<std::u16string(const std::string& name)> caption;
  // The controls the Tab key visits from Text1 on, up to Text1 again (included).
  std::function<std::vector<std::string>()> tabOrder;
};

// What differs from the layout, one line each; empty when the window is as laid out.
std::vector<std::string> settingsLayoutProblems(const SettingsWindowProbe& window);

}  // namespace harvalo::testing
