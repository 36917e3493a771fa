// The window of the maintenance programs (see maintenance_window.h).
#include "maintenance_window.h"

#include <QCloseEvent>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "qt_platform.h"

namespace harvalo {

QImage maintenanceIcon() {
  // A photograph with a mountain and the sun, and a magnifying glass over it: the suite looks for
  // pictures. Drawn, then reduced to the 16 colours of the classic palette.
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(2, 4, 24, 20, QColor(0, 0, 128));            // frame
  p.fillRect(4, 6, 20, 16, QColor(0, 255, 255));          // sky
  p.setBrush(QColor(255, 255, 0));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPoint(19, 10), 2, 2);                     // sun
  QPainterPath mountain;
  mountain.moveTo(4, 22);
  mountain.lineTo(11, 12);
  mountain.lineTo(16, 18);
  mountain.lineTo(19, 15);
  mountain.lineTo(24, 22);
  mountain.closeSubpath();
  p.fillPath(mountain, QColor(0, 128, 0));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(128, 0, 0), 3));
  p.drawLine(24, 24, 30, 30);                              // handle
  p.setPen(QPen(QColor(0, 0, 0), 2));
  p.setBrush(QColor(255, 255, 255, 160));
  p.drawEllipse(QPoint(20, 20), 5, 5);                     // glass
  p.end();
  static const QVector<QRgb> palette = {
      qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0), qRgb(0, 0, 128),
      qRgb(128, 0, 128),   qRgb(0, 128, 128), qRgb(192, 192, 192), qRgb(128, 128, 128), qRgb(255, 0, 0),
      qRgb(0, 255, 0),     qRgb(255, 255, 0), qRgb(0, 0, 255),   qRgb(255, 0, 255), qRgb(0, 255, 255),
      qRgb(255, 255, 255),
  };
  QImage flat(32, 32, QImage::Format_ARGB32);
  flat.fill(QColor(192, 192, 192));
  QPainter over(&flat);
  over.drawImage(0, 0, image);
  over.end();
  return flat.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither | Qt::AvoidDither);
}

MaintenanceWindow::MaintenanceWindow(const QString& caption) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(caption);
  setFont(japaneseUiFont());
  setFixedSize(twipsToPixels(this, 1110), twipsToPixels(this, 960));
  const QImage icon = maintenanceIcon();
  setWindowIcon(QIcon(QPixmap::fromImage(icon)));
  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("Picture1"));
  picture->setPixmap(QPixmap::fromImage(icon));
  picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  picture->setAlignment(Qt::AlignCenter);
  const int side = 32 + 2 * picture->frameWidth();
  picture->setGeometry((width() - side) / 2, (height() - side) / 2, side, side);
}

void MaintenanceWindow::finish() { finished_ = true; }

void MaintenanceWindow::closeEvent(QCloseEvent* event) {
  // The store is being rebuilt; the work goes on to its end and then closes the window itself.
  if (finished_) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace harvalo
