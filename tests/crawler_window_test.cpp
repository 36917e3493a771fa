// The crawler's window: caption, controls at their places, font, four digits of the count, an
// address of any length, focus order, the stop button, and its picture at its real size.
#include "crawler_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include "crawler_texts.h"

#include "qt_platform.h"
#include "qt_text_fit.h"
#include "window_picture.h"

namespace harvalo {
namespace {

TEST(CrawlerWindowTest, ControlsAtTheirPlaces) {
  CrawlerWindow window;
  window.show();
  auto px = [&](int twips) { return twipsToPixels(&window, twips); };
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Harvalo"));
  // Minimized, never maximized.
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
  // Wider than laid out by what its caption and the stop's words need: the box and the button gain
  // that, the rest keeps its place.
  EXPECT_GE(window.width(), px(1875));
  const int gained = window.width() - px(1875);
  EXPECT_GE(window.height(), px(690));  // taller only to show the counter's line whole
  EXPECT_LE(window.height(), px(520) + QFontMetrics(window.font()).height());
  auto* text1 = window.findChild<QLineEdit*>(QStringLiteral("Text1"));
  auto* label1 = window.findChild<QLabel*>(QStringLiteral("Label1"));
  auto* command2 = window.findChild<QPushButton*>(QStringLiteral("Command2"));
  ASSERT_TRUE(text1 && label1 && command2);
  EXPECT_EQ(command2->geometry(), QRect(px(120), px(120), px(1575) + gained, px(375)));
  EXPECT_EQ(text1->geometry(), QRect(px(120), px(120), px(735) + gained, px(270)));
  EXPECT_EQ(label1->pos(), QPoint(px(720), px(520)));
  EXPECT_GE(label1->width(), px(380));  // wider only to show four digits whole
  EXPECT_EQ(label1->height(), px(255));
  EXPECT_EQ(command2->text(), QStringLiteral("調査停止"));
  EXPECT_EQ(window.font().pointSize(), 9);
  EXPECT_EQ(text1->font().family(), japaneseUiFont().family());
  // Tab goes from the address box to the stop button, and back.
  auto nextTabStop = [](QWidget* from) {
    QWidget* next = from->nextInFocusChain();
    while (next != from && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
    return next;
  };
  EXPECT_EQ(nextTabStop(text1), command2);
  EXPECT_EQ(nextTabStop(command2), text1);
}

// From the click on, the button says that the crawl stops, whole in the part the box leaves it; the
// box shows the stop's words whole (three digits of downloads left), and a download's tip.
TEST(CrawlerWindowTest, TheStopsWordsAndADownloadsTipShowWhole) {
  CrawlerWindow window;
  window.show();
  auto* text1 = window.findChild<QLineEdit*>(QStringLiteral("Text1"));
  auto* command2 = window.findChild<QPushButton*>(QStringLiteral("Command2"));
  // The caption sits right of the box, in the button's visible part.
  const auto visiblePart = [&] { return command2->geometry().right() - text1->geometry().right(); };
  const auto captionWidth = [&] { return QFontMetrics(command2->font()).horizontalAdvance(command2->text()); };
  EXPECT_LE(captionWidth(), visiblePart()) << command2->text().toStdString();
  window.disableStopButton();
  EXPECT_FALSE(command2->isEnabled());
  EXPECT_EQ(command2->text(), QStringLiteral("停止中…"));
  EXPECT_LE(captionWidth(), visiblePart());
  for (const std::string& cut : testing::captionsCutOff(window)) ADD_FAILURE() << "cut off: " << cut;
  window.setAddressText(stopWaitWords(999));
  const int textWidth = QFontMetrics(text1->font()).horizontalAdvance(toQString(stopWaitWords(999)));
  EXPECT_LE(textWidth, text1->contentsRect().width() - 2 * text1->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 4);
  window.setAddressTip(u"ダウンロード中：20%（0.2 MB / 1.1 MB）\nhttp://h.example/a.jpg");
  EXPECT_EQ(text1->toolTip(), QStringLiteral("ダウンロード中：20%（0.2 MB / 1.1 MB）\nhttp://h.example/a.jpg"));
  window.setAddressTip(u"");
  EXPECT_TRUE(text1->toolTip().isEmpty());
}

// Every caption shows whole with the font the window took (a second run under ja_JP.UTF-8).
TEST(CrawlerWindowTest, EveryCaptionFitsItsControl) {
  CrawlerWindow window;
  window.setCounterText(u"8888");
  window.show();
  for (const std::string& cut : testing::captionsCutOff(window)) ADD_FAILURE() << "cut off: " << cut;
}

TEST(CrawlerWindowTest, FourDigitsOfTheCountShowWhole) {
  CrawlerWindow window;
  window.setCounterText(u"8888");
  window.show();
  auto* label1 = window.findChild<QLabel*>(QStringLiteral("Label1"));
  const QFontMetrics metrics(label1->font());
  EXPECT_GE(label1->contentsRect().width(), metrics.horizontalAdvance(QStringLiteral("8888")));
  EXPECT_TRUE(window.rect().contains(QRect(label1->pos(), QSize(label1->width(), metrics.height()))));
}

TEST(CrawlerWindowTest, AnAddressOfAnyLengthIsKeptWhole) {
  CrawlerWindow window;
  const std::u16string address = u"http://127.0.0.1/" + std::u16string(100000, u'a');
  window.setAddressText(address);
  EXPECT_EQ(window.addressText(), address);
}

TEST(CrawlerWindowTest, TheStopButtonTakesOneClick) {
  CrawlerWindow window;
  int stops = 0;
  window.onStop = [&] {
    ++stops;
    window.disableStopButton();
  };
  window.show();
  auto* command2 = window.findChild<QPushButton*>(QStringLiteral("Command2"));
  // The button's visible part lies right of the address box.
  QPoint visible(command2->width() - 5, command2->height() / 2);
  QTest::mouseClick(command2, Qt::LeftButton, {}, visible);
  QTest::mouseClick(command2, Qt::LeftButton, {}, visible);
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(command2->isEnabled());
}

TEST(CrawlerWindowTest, ClosingCallsTheCloseAction) {
  CrawlerWindow window;
  bool closed = false;
  window.onClose = [&] { closed = true; };
  window.show();
  window.closeWindow();
  EXPECT_TRUE(closed);
}

// The README's picture of a window: the window at its real size under a title bar of its own width.
TEST(CrawlerWindowTest, APictureIsTheWindowAtItsRealSize) {
  CrawlerWindow window;
  window.show();
  const int bar = QFontMetrics(window.font()).height() + 8;
  EXPECT_EQ(windowPicture(&window).size(), window.size() + QSize(2, bar + 2));
  EXPECT_EQ(windowPicture(&window, 3).size(), (window.size() + QSize(2, bar + 2)) * 3);
}

}  // namespace
}  // namespace harvalo
