// The Qt platform services: program start from the program folder (a missing program is failure
// 53), the message box hook, the date and clock texts, the wait on the window and the network,
// and window metrics.
#include "qt_platform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QDate>
#include <QThread>
#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <vector>

#include "failure.h"
#include "platform_wait_contract.h"
#include "temp_folder.h"
#include "store_fixtures.h"

namespace harvalo {
namespace {

using testing::PlatformWaitContractTest;
using testing::TempFolder;

TEST(QtPlatformTest, StartProgramRunsTheProgramDetachedInItsFolder) {
  TempFolder folder;
  folder.write("stand-in", "#!/bin/sh\npwd > started.txt\n");
  chmod(folder.file("stand-in").c_str(), 0755);
  QtPlatform platform;
  platform.startProgram(folder.path(), "stand-in");
  for (int i = 0; i < 200 && !folder.exists("started.txt"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(folder.exists("started.txt"));
  EXPECT_EQ(folder.read("started.txt"), folder.path() + "\n");
}

TEST(QtPlatformTest, AMissingProgramIsFileNotFound) {
  TempFolder folder;
  QtPlatform platform;
  EXPECT_EQ(testing::failureCodeOf([&] { platform.startProgram(folder.path(), "sinki"); }), kFileNotFound);
}

TEST(QtPlatformTest, MessageBoxHookAnswersTheBox) {
  std::vector<std::tuple<std::u16string, std::u16string, MessageIcon>> shown;
  QtPlatform::setMessageBoxHook([&](const std::u16string& text, const std::u16string& title, MessageIcon icon) {
    shown.emplace_back(text, title, icon);
  });
  QtPlatform platform;
  platform.messageBox(u" 62 予期しないエラーです", u"エラー");
  platform.informationBox(u"はじめての起動です。", u"Harvalo");
  QtPlatform::setMessageBoxHook(nullptr);
  EXPECT_EQ(shown, (std::vector<std::tuple<std::u16string, std::u16string, MessageIcon>>{
                       {u" 62 予期しないエラーです", u"エラー", MessageIcon::kError},
                       {u"はじめての起動です。", u"Harvalo", MessageIcon::kInformation}}));
}

// The windows carry the suite's icon: the desktop theme's, else the one built in (no theme here).
TEST(QtPlatformTest, TheWindowsCarryTheSuitesIcon) {
  QtPlatform platform;
  const QIcon icon = QApplication::windowIcon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_FALSE(icon.pixmap(32, 32).isNull());
}

// The message box (shown, then closed by a timer) is drawn in the windows' Japanese font, with the
// icon of what it tells.
TEST(QtPlatformTest, TheMessageBoxSpeaksInTheWindowsFontWithItsIcon) {
  for (MessageIcon icon : {MessageIcon::kInformation, MessageIcon::kError}) {
    QtPlatform platform;
    QString family;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    QTimer::singleShot(50, [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget)) {
          family = box->font().family();
          shownIcon = box->icon();
          box->accept();
        }
      }
    });
    platform.showMessage(u"はじめての起動です。", u"Harvalo", icon);
    EXPECT_EQ(family, japaneseUiFont().family());
    EXPECT_EQ(shownIcon, icon == MessageIcon::kError ? QMessageBox::Critical : QMessageBox::Information);
  }
}

TEST(QtPlatformTest, DateAndTime) {
  QtPlatform platform;
  // Today as the date of the system says it, month first (a run across midnight may see either).
  const std::u16string before = QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy")).toStdU16String();
  const std::u16string today = platform.todayText();
  const std::u16string after = QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy")).toStdU16String();
  EXPECT_TRUE(today == before || today == after) << QString::fromStdU16String(today).toStdString();
  // The clock measures a pause.
  const double start = platform.secondsNow();
  QThread::msleep(100);
  EXPECT_GE(platform.secondsSince(start), 0.09);
}

// The platform's wait, as every platform with a window keeps it.
std::vector<testing::PlatformSubject> qtSubjects() {
  testing::PlatformSubject qt;
  qt.name = "Qt";
  qt.make = [] { return std::make_unique<QtPlatform>(); };
  qt.eventIn = [](int ms, std::function<void()> handler) { QTimer::singleShot(ms, qApp, std::move(handler)); };
  return {qt};
}
INSTANTIATE_TEST_SUITE_P(Qt, PlatformWaitContractTest, ::testing::ValuesIn(qtSubjects()),
                         [](const ::testing::TestParamInfo<testing::PlatformSubject>& p) { return p.param.name; });

TEST(QtPlatformTest, YieldEventsRunsPendingEvents) {
  QtPlatform platform;
  bool ran = false;
  QMetaObject::invokeMethod(qApp, [&] { ran = true; }, Qt::QueuedConnection);
  platform.yieldEvents();
  EXPECT_TRUE(ran);
}

TEST(QtPlatformTest, TwipsAndJapaneseFont) {
  QWidget window;
  int pixels = twipsToPixels(&window, 1440);
  EXPECT_GT(pixels, 0);
  QFont font = japaneseUiFont();
  EXPECT_EQ(font.pointSize(), 9);
  EXPECT_FALSE(font.family().isEmpty());
  // Where IPA P Gothic is installed (and MS UI Gothic is not), the windows take it, under whatever
  // name the locale gives it: under a Japanese locale it is "IPA Pゴシック" (a second run of this
  // test, under ja_JP.UTF-8).
  const QStringList families = QFontDatabase::families(QFontDatabase::Japanese);
  const QStringList ipaNames = {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック")};
  // Found by either name: each gives the other.
  if (families.contains(ipaNames[0]) || families.contains(ipaNames[1])) {
    EXPECT_TRUE(familyNames(ipaNames[0]).contains(ipaNames[1]));
    EXPECT_TRUE(familyNames(ipaNames[1]).contains(ipaNames[0]));
  }
  EXPECT_EQ(familyNames(QStringLiteral("No Such Family")), QStringList{QStringLiteral("No Such Family")});
  const bool ipa = families.contains(ipaNames[0]) || families.contains(ipaNames[1]);
  if (ipa && !families.contains(QStringLiteral("MS UI Gothic"))) {
    EXPECT_TRUE(ipaNames.contains(font.family())) << font.family().toStdString();
  }
}

}  // namespace
}  // namespace harvalo
