// Pictures of windows (see window_picture.h).
#include "window_picture.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace harvalo {
namespace {

// Composes a picture from a grey image, a painted frame and the client area on top. Both public
// functions size the image with framedSize, let drawFrame paint the bar and the border, and then
// place the client area below them. The sizes there, the frame's rectangle and the client's offset
// all rest on kBorder and titleBarHeight and must change together.
constexpr int kBorder = 1;

int titleBarHeight(const QFont& font) { return QFontMetrics(font).height() + 8; }

// The frame and title bar around a client area of `client` pixels, the client area left blank.
void drawFrame(QPainter& painter, QSize client, const QString& caption, const QIcon& icon, const QFont& font) {
  const int bar = titleBarHeight(font);
  const int width = client.width();
  painter.fillRect(QRect(0, 0, width + 2 * kBorder, bar), QColor(0, 84, 153));
  int textLeft = 6;
  if (!icon.isNull()) {
    icon.paint(&painter, QRect(4, (bar - 16) / 2, 16, 16));
    // 4 pixels of margin, 16 of icon and 4 of gap.
    textLeft = 24;
  }
  painter.setPen(Qt::white);
  painter.setFont(font);
  const QRect captionPlace(textLeft, 0, width - textLeft - 2, bar);
  painter.drawText(captionPlace, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(font).elidedText(caption, Qt::ElideRight, captionPlace.width()));
  painter.setPen(QColor(0, 84, 153));
  // A one-pixel pen covers one pixel more than the rectangle's size, hence the -1: a client 100
  // wide gives 101, which paints 102.
  painter.drawRect(QRect(0, 0, width + 2 * kBorder - 1, client.height() + bar + 2 * kBorder - 1));
}

QSize framedSize(QSize client, const QFont& font) {
  return QSize(client.width() + 2 * kBorder, client.height() + titleBarHeight(font) + 2 * kBorder);
}

}  // namespace

QImage windowPicture(QWidget* window, int scale) {
  const QFont font = window->font();
  QImage image(framedSize(window->size(), font) * scale, QImage::Format_ARGB32);
  // Set before painting starts, so that the drawing code keeps to unscaled coordinates: a client
  // 100 wide at scale 2 fills 204 pixels.
  image.setDevicePixelRatio(scale);
  image.fill(QColor(240, 240, 240));
  QPainter painter(&image);
  drawFrame(painter, window->size(), window->windowTitle(), window->windowIcon(), font);
  window->render(&painter, QPoint(kBorder, titleBarHeight(font) + kBorder));
  painter.end();
  return image;
}

QImage framedPicture(const QImage& client, const QString& caption, const QIcon& icon, const QFont& font) {
  QImage image(framedSize(client.size(), font), QImage::Format_ARGB32);
  image.fill(QColor(240, 240, 240));
  QPainter painter(&image);
  drawFrame(painter, client.size(), caption, icon, font);
  painter.drawImage(QPoint(kBorder, titleBarHeight(font) + kBorder), client);
  painter.end();
  return image;
}

}  // namespace harvalo
