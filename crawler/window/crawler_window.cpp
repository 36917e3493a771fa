// The crawler's window Form1 (see crawler_window.h). Places and sizes are in twips, 15 to a pixel
// at 96 dots per inch.
#include "crawler_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QToolTip>

#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "crawler_texts.h"
#include "qt_platform.h"

namespace harvalo {
CrawlerWindow::CrawlerWindow() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Harvalo"));
  // A crawl runs for hours: the window can be minimized, and has nothing to show maximized.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFont(japaneseUiFont());
  setFixedSize(twipsToPixels(this, 1875), twipsToPixels(this, 690));

  command2_ = new QPushButton(QStringLiteral("調査停止"), this);
  command2_->setObjectName(QStringLiteral("Command2"));
  placeInTwips(command2_, 120, 120, 1575, 375);
  // The caption sits in the part of the button that the address box leaves visible.
  command2_->setStyleSheet(QStringLiteral("QPushButton { text-align: right; padding: 0 %1px; }")
                               .arg(twipsToPixels(this, 90)));

  // The address box lies over the left part of the stop button, in front of it.
  text1_ = new QLineEdit(this);
  text1_->setObjectName(QStringLiteral("Text1"));
  text1_->setMaxLength(kWholeText);  // an address of any length is fetched whole
  placeInTwips(text1_, 120, 120, 735, 270);
  text1_->raise();

  label1_ = new QLabel(this);
  label1_->setObjectName(QStringLiteral("Label1"));
  label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  placeInTwips(label1_, 720, 520, 380, 255);
  // The counter shows up to four digits. With a font wider or taller than the one the layout was
  // made for, the label grows to show four digits whole, and the window grows with it (the label
  // reaches past the bottom of the client area as laid out).
  const QFontMetrics metrics(font());
  const int fourDigits = metrics.horizontalAdvance(QStringLiteral("8888")) + 2;
  if (fourDigits > label1_->width()) label1_->resize(fourDigits, label1_->height());
  if (label1_->x() + label1_->width() > width()) setFixedWidth(label1_->x() + label1_->width());
  const int lineBottom = label1_->y() + metrics.height();
  if (lineBottom > height()) setFixedHeight(lineBottom);
  // The window is wider than laid out where its caption would not show whole in the title bar
  // (its icon, the caption in the desktop's bold title font, and two buttons with room beside
  // them) or the stop's words in the address box; the box and the button grow by what it gains.
  QFont titleFont = QApplication::font();
  titleFont.setBold(true);
  const int bar = QFontMetrics(titleFont).height() + 8;  // a title bar's button, about as wide as it is high
  const int captionNeed = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 4 * bar + 16;
  const int wordsNeed = metrics.horizontalAdvance(toQString(stopWaitWords(999))) + 12;  // the box's frame and margins
  const int extra = std::max({0, captionNeed - width(), wordsNeed - text1_->width()});
  if (extra > 0) {
    setFixedWidth(width() + extra);
    text1_->resize(text1_->width() + extra, text1_->height());
    command2_->resize(command2_->width() + extra, command2_->height());
  }
  // The tip of a long download in the windows' font, as the message boxes are.
  QToolTip::setFont(japaneseUiFont());

  setTabOrder(text1_, command2_);
  text1_->setFocus();

  connect(command2_, &QPushButton::clicked, this, [this] {
    if (onStop) onStop();
  });
  // Only the user's edits: the crawl's own setText gives no textEdited.
  connect(text1_, &QLineEdit::textEdited, this, [this] { edited_ = true; });
}

void CrawlerWindow::showWindow() {
  show();
  repaint();
}

std::u16string CrawlerWindow::addressText() const { return text1_->text().toStdU16String(); }

void CrawlerWindow::setAddressText(const std::u16string& text) { text1_->setText(toQString(text)); }

void CrawlerWindow::repaintAddress() { pacer_.repaint(text1_); }

void CrawlerWindow::setCounterText(const std::u16string& text) { label1_->setText(toQString(text)); }

void CrawlerWindow::setAddressTip(const std::u16string& tip) { text1_->setToolTip(toQString(tip)); }

void CrawlerWindow::disableStopButton() {
  command2_->setEnabled(false);
  command2_->setText(toQString(kStoppingCaption));
}

void CrawlerWindow::closeWindow() { close(); }

void CrawlerWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  if (onClose) onClose();
}

}  // namespace harvalo
