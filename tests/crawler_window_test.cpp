// The crawler's window: caption, controls at their places, font, focus order, the stop button,
// and a picture of the window for the README.
#include "crawler_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "qt_platform.h"
#include "window_picture.h"

namespace harvalo {
namespace {

TEST(CrawlerWindowTest, ControlsAtTheirPlaces) {
  CrawlerWindow window;
  window.show();
  auto px = [&](int twips) { return twipsToPixels(&window, twips); };
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Harvalo"));
  EXPECT_EQ(window.width(), px(1875));
  EXPECT_GE(window.height(), px(690));  // taller only to show the counter's line whole
  EXPECT_LE(window.height(), px(520) + QFontMetrics(window.font()).height());
  auto* text1 = window.findChild<QLineEdit*>(QStringLiteral("Text1"));
  auto* label1 = window.findChild<QLabel*>(QStringLiteral("Label1"));
  auto* command2 = window.findChild<QPushButton*>(QStringLiteral("Command2"));
  ASSERT_TRUE(text1 && label1 && command2);
  EXPECT_EQ(command2->geometry(), QRect(px(120), px(120), px(1575), px(375)));
  EXPECT_EQ(text1->geometry(), QRect(px(120), px(120), px(735), px(270)));
  EXPECT_EQ(label1->geometry(), QRect(px(720), px(520), px(380), px(255)));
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
  // At 96 dots per inch, 15 twips are one pixel.
  if (window.screen()->logicalDotsPerInch() == 96) {
    EXPECT_EQ(window.width(), 125);
  }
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

TEST(CrawlerWindowTest, Picture) {
  CrawlerWindow window;
  window.setAddressText(u"http://127.0.0.1/");
  window.setCounterText(u"  12");
  window.show();
  QTest::qWait(50);
  QDir().mkpath(QStringLiteral(HARVALO_DOCS_FOLDER "/windows"));
  // Drawn at three times the size so that the small window's Japanese text can be read.
  EXPECT_TRUE(windowPicture(&window, 3).save(QStringLiteral(HARVALO_DOCS_FOLDER "/windows/harvalo.png")));
}

}  // namespace
}  // namespace harvalo
