// A picture of a window for the documentation: its client area as drawn, under a plain title bar
// with the window's icon and caption (the offscreen platform draws no frame of its own).
#pragma once

#include <QImage>

class QWidget;

namespace harvalo {

QImage windowPicture(QWidget* window, int scale = 2);

}  // namespace harvalo
