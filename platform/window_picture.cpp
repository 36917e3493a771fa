// Pictures of windows (see window_picture.h).
#include "window_picture.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace harvalo {

QImage windowPicture(QWidget* window, int scale) {
  const QFont font = window->font();
  const int bar = QFontMetrics(font).height() + 8;
  const int border = 1;
  const QSize client = window->size();
  const int width = client.width();
  QImage image(QSize(width + 2 * border, client.height() + bar + 2 * border) * scale, QImage::Format_ARGB32);
  image.setDevicePixelRatio(scale);
  image.fill(QColor(240, 240, 240));
  QPainter painter(&image);
  painter.fillRect(QRect(0, 0, width + 2 * border, bar), QColor(0, 84, 153));
  const QIcon icon = window->windowIcon();
  int textLeft = 6;
  if (!icon.isNull()) {
    icon.paint(&painter, QRect(4, (bar - 16) / 2, 16, 16));
    textLeft = 24;
  }
  painter.setPen(Qt::white);
  painter.setFont(font);
  const QRect captionPlace(textLeft, 0, width - textLeft - 2, bar);
  painter.drawText(captionPlace, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(font).elidedText(window->windowTitle(), Qt::ElideRight, captionPlace.width()));
  painter.setPen(QColor(0, 84, 153));
  painter.drawRect(QRect(0, 0, width + 2 * border - 1, client.height() + bar + 2 * border - 1));
  window->render(&painter, QPoint(border, bar + border));
  painter.end();
  return image;
}

}  // namespace harvalo
