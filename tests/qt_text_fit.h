// Whether every caption of a Qt window shows whole in its control with the font the window took:
// a word-wrapped label in its height, a one-line label, button, option button or check box in its
// width and height. The windows are laid out in twips for MS UI Gothic; another font of other
// measures would cut a caption off.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace harvalo::testing {

// One line for each control whose caption is cut off: its name, its text, what it needs and has.
std::vector<std::string> captionsCutOff(const QWidget& window);

}  // namespace harvalo::testing
