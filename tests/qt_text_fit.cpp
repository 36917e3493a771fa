// Captions that do not fit their controls (see qt_text_fit.h). What counts is the ink: the caption
// is drawn as its control draws it, into a picture with room to spare, and the drawn pixels must
// lie inside the part of the control that shows them.
#include "qt_text_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

namespace harvalo::testing {
namespace {

// The box of the pixels that `text` inks when drawn with `flags` in a rectangle `width` wide
// (0: as wide as it takes), from its top left. Pixels lighter than mid grey are the smoothed edges
// of strokes, which a control may clip without cutting a character.
QRect inkOf(const QFont& font, const QString& text, int width, int flags) {
  const int pictureWidth = width > 0 ? width : 4000;
  QImage picture(pictureWidth, 600, QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, pictureWidth, picture.height()), flags, text);
  }
  QRect ink;
  for (int y = 0; y < picture.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < picture.width(); ++x) {
      if (qGray(row[x]) < 128) ink |= QRect(x, y, 1, 1);  // the strokes, not their faint edges
    }
  }
  return ink;
}

}  // namespace

std::vector<std::string> captionsCutOff(const QWidget& window) {
  std::vector<std::string> cut;
  auto check = [&cut](const QWidget& control, const QString& text, const QRect& ink, const QRect& room) {
    if (ink.isEmpty() || room.contains(ink)) return;
    cut.push_back(control.objectName().toStdString() + " \"" + text.toStdString() + "\" inks " +
                  std::to_string(ink.right() + 1) + "x" + std::to_string(ink.bottom() + 1) + " in " +
                  std::to_string(room.right() + 1) + "x" + std::to_string(room.bottom() + 1) + " (" +
                  control.font().family().toStdString() + ")");
  };
  for (const QWidget* control : window.findChildren<QWidget*>()) {
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
      if (label->text().isEmpty()) continue;
      const QRect room(QPoint(0, 0), label->contentsRect().size());
      const int flags = static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
      check(*label, label->text(), inkOf(label->font(), label->text(), label->wordWrap() ? room.width() : 0, flags),
            room);
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
      if (button->text().isEmpty()) continue;
      // The caption's part of the control: beside the indicator of an option button or check box,
      // inside the frame of a push button. The caption is drawn from its left, centred up and down.
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      QRect part = button->rect();
      if (qobject_cast<const QRadioButton*>(button) != nullptr) {
        part = button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
      } else if (qobject_cast<const QCheckBox*>(button) != nullptr) {
        part = button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
      }
      const QRect ink = inkOf(button->font(), button->text(), 0, Qt::AlignLeft | Qt::AlignTop);
      const QRect room(QPoint(0, 0), QSize(button->width() - part.left(), button->height()));
      // Up and down, the ink is centred in the control's height.
      const int top = (button->height() - (ink.bottom() + 1 - ink.top())) / 2;
      check(*button, button->text(), ink.translated(0, top - ink.top()), room);
    }
  }
  return cut;
}

}  // namespace harvalo::testing
