// A picture of a window for the documentation: its client area as drawn, under a plain title bar
// as wide as the window with its icon and caption (cut short with "…" when it does not fit, as a
// real title bar does), in a one-pixel frame; the offscreen platform draws no frame of its own.
// `scale` 1 is the window's real size.
#pragma once

#include <QImage>

class QFont;
class QIcon;
class QString;
class QWidget;

namespace harvalo {

QImage windowPicture(QWidget* window, int scale = 1);

// The same frame around the picture of a client area taken from the screen (a window of another
// program, such as a Windows program under Wine).
QImage framedPicture(const QImage& client, const QString& caption, const QIcon& icon, const QFont& font);

}  // namespace harvalo
