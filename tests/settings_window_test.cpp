// The settings window with Qt Test under the offscreen platform, on a temporary program folder
// with a stand-in sinki: the first run, a later run, the size box, line 8, reservations, folder
// choice, closing without saving, read errors, a sinki that cannot start, a folder that is gone,
// long text kept whole, download folders that cannot be saved, the box of today's kinds, the layout.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <fstream>
#include <sys/stat.h>

#include "cp932.h"
#include "text_file.h"
#include "program_runner.h"
#include "qt_platform.h"
#include "settings_file.h"
#include "qt_text_fit.h"
#include "settings_layout_check.h"
#include "settings_window.h"
#include "temp_folder.h"

using namespace harvalo;
using harvalo::testing::TempFolder;

namespace {

// Builds the eight CRLF lines of a mirusu.ini: the folder, a date, the size 26, three fixed lines,
// then line7 and line8. splitLines counts from 0, so the tests find the folder at [0], the size at
// [2], today's kinds at [6] and the option at [7].
const std::string kDefaultsFor(const std::string& folder, const std::string& line8, const std::string& line7 = "") {
  return folder + "\r\n01-23-2004\r\n26\r\nhttp://harvalo.example.jp/\r\nhttp://harvalo.example.jp/support/\r\n"
                  "support@harvalo.example.jp\r\n" + line7 + "\r\n" + line8 + "\r\n";
}

// Seconds and nanoseconds are joined in one number so that two files written within the same
// second can still be put in order. The cast comes before the multiplication, which makes the
// product 64 bits wide whatever the width of tv_sec.
int64_t modifiedNanoseconds(const std::string& path) {
  struct stat st;
  stat(path.c_str(), &st);
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

}  // namespace

class SettingsWindowTest : public QObject {
  Q_OBJECT

 private:
  // One window with the program folder it works on. Members are destroyed in reverse order, so the
  // window goes before the folder it reads and writes; keep folder declared ahead of window.
  struct Opened {
    std::unique_ptr<TempFolder> folder;
    std::unique_ptr<SettingsWindow> window;
    bool loaded = false;
    bool closed = false;
    // Finds a child by its object name, the same names the layout check uses. The result is null
    // when no child has both that name and type T, and the helpers below use it unchecked, so
    // their names must exist.
    template <typename T>
    T* find(const char* name) {
      return window->findChild<T*>(QString::fromLatin1(name));
    }
    QString text(const char* name) { return find<QLineEdit>(name)->text(); }
    // Empties the box and then sends one key event per character, as a user's typing would. An
    // empty text therefore just leaves the box empty.
    void type(const char* name, const QString& text) {
      QLineEdit* box = find<QLineEdit>(name);
      box->clear();
      QTest::keyClicks(box, text);
    }
    // Looking for QAbstractButton lets one helper press the push buttons, the option buttons and
    // the check box alike. A click on the check box toggles it, so the result depends on its state
    // before.
    void click(const char* name) { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }
    std::string read(const std::string& name) { return folder->read(name); }
  };

  QtPlatform platform_;
  // Text and title of the message boxes of the current test, in the order they came. The hook set
  // in init() fills it in place of a real box, which would wait for a user.
  std::vector<std::pair<std::u16string, std::u16string>> messages_;

  // Opens the window on a program folder prepared by `prepare`, with a stand-in sinki.
  template <typename Prepare>
  Opened open(Prepare prepare, bool withSinki = true) {
    Opened o;
    o.folder = std::make_unique<TempFolder>();
    if (withSinki) testing::installStandIn(o.folder->path(), "sinki");
    // The files must be in place before load(), since whether mirusu.ini exists decides between a
    // first run and a later one.
    prepare(*o.folder);
    o.window = std::make_unique<SettingsWindow>(o.folder->path(), platform_);
    o.window->onClosed = [&o] { o.closed = true; };
    // The hook is set before the load because a read error closes the window from inside load(),
    // and that close has to be noted too.
    o.loaded = o.window->load();
    return o;
  }
  // With nothing prepared the folder holds no settings, which is what makes the load a first run.
  Opened open() {
    return open([](const TempFolder&) {});
  }
  // Puts both files in place so that the load is a later run. An empty line1 stands for the
  // program folder itself, a folder that exists and that a save accepts.
  static void writeFiles(const TempFolder& folder, const std::string& line8 = "harvalomediaselection",
                         const std::string& line1 = "", const std::string& line7 = "") {
    folder.write("mirusu.ini", kDefaultsFor(line1.empty() ? folder.path() : line1, line8, line7));
    folder.write("yoyaku.txt", "\r\n\r\n\r\n");
  }

 private slots:
  void init() {
    messages_.clear();
    QtPlatform::setMessageBoxHook([this](const std::u16string& text, const std::u16string& title, MessageIcon icon) {
      QCOMPARE(icon, MessageIcon::kError);  // the settings editor tells only of failures
      messages_.emplace_back(text, title);
    });
  }
  void cleanup() { QtPlatform::setMessageBoxHook(nullptr); }

  void firstRun() {
    Opened o = open();
    QVERIFY(o.loaded);
    QCOMPARE(o.read("yoyaku.txt"), std::string("\r\n\r\n\r\n"));
    std::vector<std::string> settings = splitLines(o.read("mirusu.ini"));
    QCOMPARE(settings.size(), size_t{8});
    QCOMPARE(settings[0], o.folder->path());
    QCOMPARE(settings[2], std::string("26"));
    QCOMPARE(settings[7], std::string("harvalomediaselection"));
    // The reservation file is written first, then the settings.
    QVERIFY(modifiedNanoseconds(o.folder->file("yoyaku.txt")) <= modifiedNanoseconds(o.folder->file("mirusu.ini")));
    QTRY_COMPARE(testing::startedStandIns(o.folder->path()), std::vector<std::string>{"sinki"});
    QCOMPARE(o.text("Text1"), QString::fromStdString(o.folder->path()));
    QCOMPARE(o.text("Text2"), QStringLiteral("26"));
    QCOMPARE(o.text("Text3"), QString());
    QCOMPARE(o.text("Text4"), QString());
    QCOMPARE(o.text("Text5"), QString());
    QVERIFY(o.find<QRadioButton>("Option1")->isChecked());
    QVERIFY(!o.find<QCheckBox>("Check1")->isChecked());
    QCOMPARE(settings[6], std::string());
    QVERIFY(messages_.empty());
    QVERIFY(o.window->isVisible());
  }

  void laterRunWritesNothingUntilSave() {
    Opened o = open([](const TempFolder& f) {
      writeFiles(f, "harvalomediaselection1");
      f.write("yoyaku.txt", "  http://a.example/  \r\n\r\nhttp://c.example/\r\n");
      QDir().mkpath(QString::fromStdString(f.file("pictures")));
    });
    const std::string settings = o.read("mirusu.ini");
    QVERIFY(o.loaded);
    // The blanks are still in the file although the boxes show the addresses without them: loading
    // trims only what is shown.
    QCOMPARE(o.read("yoyaku.txt"), std::string("  http://a.example/  \r\n\r\nhttp://c.example/\r\n"));
    QCOMPARE(o.read("mirusu.ini"), settings);
    QCOMPARE(o.text("Text3"), QStringLiteral("http://a.example/"));
    QCOMPARE(o.text("Text5"), QStringLiteral("http://c.example/"));
    QVERIFY(o.find<QRadioButton>("Option2")->isChecked());
    // That something did not happen cannot be polled for. The wait gives a wrongly started sinki
    // time to leave its record before the check.
    QTest::qWait(100);
    QVERIFY(testing::startedStandIns(o.folder->path()).empty());

    o.type("Text1", QString::fromStdString(o.folder->file("pictures")) + QStringLiteral(" "));
    o.click("Option3");
    o.click("Command2");
    QVERIFY(o.closed);
    std::vector<std::string> saved = splitLines(o.read("mirusu.ini"));
    QCOMPARE(saved[0], o.folder->file("pictures"));
    QCOMPARE(saved[7], std::string("harvalomediaselection2"));
    QCOMPARE(o.read("yoyaku.txt"), std::string("http://a.example/\r\n\r\nhttp://c.example/\r\n"));
  }

  // A number under 10 becomes 10 and one over 150 becomes 150, and text with no number at its
  // start counts as too small. A size in range keeps its text: "30kb" is saved as typed, while "
  // 40 " keeps its blanks in the box and loses them in the file.
  void sizeBox_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("saved");
    QTest::newRow("empty") << "" << "10" << "10";
    QTest::newRow("letter first") << "abc" << "10" << "10";
    QTest::newRow("9.5") << "9.5" << "10" << "10";
    QTest::newRow("200") << "200" << "150" << "150";
    QTest::newRow("150.5") << "150.5" << "150" << "150";
    QTest::newRow("10") << "10" << "10" << "10";
    QTest::newRow("150") << "150" << "150" << "150";
    QTest::newRow("30kb") << "30kb" << "30kb" << "30kb";
    QTest::newRow("blanks around") << " 40 " << " 40 " << "40";
  }
  void sizeBox() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, saved);
    Opened o = open([](const TempFolder& f) { writeFiles(f); });
    o.type("Text2", typed);
    o.click("Command2");
    // Opened still owns the window after the save has closed it, so the corrected box can be read
    // here.
    QCOMPARE(o.text("Text2"), shown);
    QCOMPARE(QString::fromStdString(splitLines(o.read("mirusu.ini"))[2]), saved);
  }

  void line8_data() {
    QTest::addColumn<QString>("line8");
    QTest::addColumn<int>("selectedAtLoad");  // -1: none
    QTest::addColumn<int>("choose");          // -1: leave the buttons alone
    QTest::addColumn<QString>("saved");
    QTest::newRow("no digit") << "harvalomediaselection" << 0 << -1 << "harvalomediaselection0";
    QTest::newRow("digit 1") << "harvalomediaselection1" << 1 << 2 << "harvalomediaselection2";
    QTest::newRow("digit 2") << "harvalomediaselection2" << 2 << 0 << "harvalomediaselection0";
    // No button stands for digits 3 to 9. None is selected then, and a save with none selected
    // keeps the digit as it was.
    QTest::newRow("digit 3") << "harvalomediaselection3" << -1 << -1 << "harvalomediaselection3";
    QTest::newRow("digit 9, blanks before") << "  harvalomediaselection9" << -1 << -1 << "harvalomediaselection9";
    QTest::newRow("digit 9 chosen over") << "harvalomediaselection9" << -1 << 1 << "harvalomediaselection1";
    // The blanks after the digit hide it: the line reads as option 0, and the save writes 0 where
    // the 2 stood.
    QTest::newRow("digit and blanks") << "harvalomediaselection2  " << 0 << -1 << "harvalomediaselection0";
    QTest::newRow("short line grows") << "abc" << 0 << 2 << "abc2";
  }
  void line8() {
    QFETCH(QString, line8);
    QFETCH(int, selectedAtLoad);
    QFETCH(int, choose);
    QFETCH(QString, saved);
    Opened o = open([&](const TempFolder& f) { writeFiles(f, line8.toStdString()); });
    // With selectedAtLoad at -1 no i is equal to it, so the loop then requires all three buttons
    // to be clear.
    for (int i = 0; i < 3; ++i) {
      const char* name[] = {"Option1", "Option2", "Option3"};
      QCOMPARE(o.find<QRadioButton>(name[i])->isChecked(), i == selectedAtLoad);
    }
    if (choose >= 0) o.click(choose == 0 ? "Option1" : choose == 1 ? "Option2" : "Option3");
    o.click("Command2");
    QCOMPARE(QString::fromStdString(splitLines(o.read("mirusu.ini"))[7]), saved);
  }

  // The box of today's kinds: ticked only by its own text in line 7; a save writes that text or an
  // empty line and touches no other line; a file whose line 7 holds anything else reads as off.
  void todaysKindsBox_data() {
    // The third column tells whether the box is clicked, not the state wanted. Thus "chosen,
    // cleared" starts ticked, is clicked once and saves an empty line.
    QTest::addColumn<QString>("line7");
    QTest::addColumn<bool>("checkedAtLoad");
    QTest::addColumn<bool>("click");
    QTest::addColumn<QString>("saved");
    QTest::newRow("older file, left") << "" << false << false << "";
    QTest::newRow("older file, ticked") << "" << false << true << "kinds=today";
    QTest::newRow("chosen, left") << "kinds=today" << true << false << "kinds=today";
    QTest::newRow("chosen with blanks") << "  kinds=today " << true << false << "kinds=today";
    QTest::newRow("chosen, cleared") << "kinds=today" << true << true << "";
    QTest::newRow("a user's note") << "my note" << false << false << "";
    QTest::newRow("other case") << "KINDS=TODAY" << false << true << "kinds=today";
  }
  void todaysKindsBox() {
    QFETCH(QString, line7);
    QFETCH(bool, checkedAtLoad);
    QFETCH(bool, click);
    QFETCH(QString, saved);
    Opened o = open([&](const TempFolder& f) { writeFiles(f, "harvalomediaselection1", "", line7.toStdString()); });
    auto* box = o.find<QCheckBox>("Check1");
    QCOMPARE(box->isChecked(), checkedAtLoad);
    std::vector<std::string> before = splitLines(o.read("mirusu.ini"));
    if (click) o.click("Check1");
    // Unequal bools act as an exclusive or: ticked and clicked gives clear, clear and clicked
    // gives ticked.
    QCOMPARE(box->isChecked(), checkedAtLoad != click);
    o.click("Command2");
    QVERIFY(o.closed);
    std::vector<std::string> after = splitLines(o.read("mirusu.ini"));
    QCOMPARE(after.size(), size_t{8});
    QCOMPARE(QString::fromStdString(after[6]), saved);
    QCOMPARE(after[7], std::string("harvalomediaselection1"));  // the option buttons are a group of their own
    after[6] = before[6] = "";
    QCOMPARE(after, before);
  }

  void reservationsWithBlanks() {
    Opened o = open([](const TempFolder& f) { writeFiles(f); });
    o.type("Text3", QStringLiteral("   "));
    o.type("Text4", QStringLiteral("  http://b.example/  "));
    o.type("Text5", QString());
    o.click("Command2");
    QCOMPARE(o.read("yoyaku.txt"), std::string("\r\nhttp://b.example/\r\n\r\n"));
  }

  void longTextIsSavedWhole() {
    Opened o = open([](const TempFolder& f) { writeFiles(f); });
    // The address has 20 + 40000 characters, more than the 32767 a QLineEdit takes by default. It
    // is saved whole only if the window raised that limit.
    const QString longAddress = QStringLiteral("http://long.example/") + QString(40000, QLatin1Char('a'));
    o.find<QLineEdit>("Text3")->setText(longAddress);
    o.click("Command2");
    QCOMPARE(o.read("yoyaku.txt"), longAddress.toStdString() + "\r\n\r\n\r\n");
  }

  void choosingAFolderAfterTypingAPath() {
    Opened o = open([](const TempFolder& f) {
      QDir(QString::fromStdString(f.path())).mkpath(QStringLiteral("photos/2004"));
      writeFiles(f);
    });
    auto* dir1 = o.find<QListWidget>("Dir1");
    auto* drive1 = o.find<QComboBox>("Drive1");
    const QString driveBefore = drive1->currentText();
    o.type("Text1", QStringLiteral("/typed/path"));
    // An item keeps its folder's full path under Qt::UserRole, apart from the text it shows, so
    // the current folder can be compared exactly.
    QCOMPARE(dir1->currentItem()->data(Qt::UserRole).toString(), QString::fromStdString(o.folder->path()));
    QCOMPARE(drive1->currentText(), driveBefore);  // typing moves neither list
    // A click only highlights, and shows the current folder's path again.
    QListWidgetItem* photos = dir1->findItems(QStringLiteral("photos"), Qt::MatchEndsWith).value(0);
    // value(0) gives null when nothing matches, and the test has to stop here before the item is
    // used. The match is on the end of the text, so anything shown before the name does not
    // matter.
    QVERIFY(photos);
    // An item view takes its mouse events on the viewport, and visualItemRect gives places in the
    // viewport's coordinates, so the click must go there and not to the list itself.
    QTest::mouseClick(dir1->viewport(), Qt::LeftButton, {}, dir1->visualItemRect(photos).center());
    QCOMPARE(o.text("Text1"), QString::fromStdString(o.folder->path()));
    // Opening it makes it current.
    QTest::mouseDClick(dir1->viewport(), Qt::LeftButton, {}, dir1->visualItemRect(photos).center());
    QCOMPARE(o.text("Text1"), QString::fromStdString(o.folder->path() + "/photos"));
    QListWidgetItem* year = dir1->findItems(QStringLiteral("2004"), Qt::MatchEndsWith).value(0);
    QVERIFY(year);
    // The Return key opens the current item, so the item is made current first. This covers the
    // keyboard's way, after the double click above.
    dir1->setCurrentItem(year);
    QTest::keyClick(dir1, Qt::Key_Return);
    QCOMPARE(o.text("Text1"), QString::fromStdString(o.folder->path() + "/photos/2004"));
    o.click("Command2");
    QCOMPARE(splitLines(o.read("mirusu.ini"))[0], o.folder->path() + "/photos/2004");
  }

  void closeWithoutSavingAfterAFirstRun() {
    Opened o = open();
    o.type("Text2", QStringLiteral("99"));
    o.click("Option2");
    o.click("Command1");
    QVERIFY(o.closed);
    QCOMPARE(splitLines(o.read("mirusu.ini"))[7], std::string("harvalomediaselection"));
    QCOMPARE(splitLines(o.read("mirusu.ini"))[2], std::string("26"));
    QTRY_COMPARE(testing::startedStandIns(o.folder->path()), std::vector<std::string>{"sinki"});  // runs on
    // The close box closes without saving too.
    Opened again = open([](const TempFolder& f) { writeFiles(f); });
    const std::string before = again.read("mirusu.ini");
    again.type("Text2", QStringLiteral("99"));
    // close() sends the window the same close event as its close box does, so this goes round the
    // Command1 button and must still reach onClosed.
    again.window->close();
    QVERIFY(again.closed);
    QCOMPARE(again.read("mirusu.ini"), before);
  }

  void readErrorsAreReportedAndEndTheProgram() {
    Opened o = open([](const TempFolder& f) { f.write("mirusu.ini", "1\r\n2\r\n3\r\n"); });
    QVERIFY(!o.loaded);
    QVERIFY(o.closed);
    QCOMPARE(messages_.size(), size_t{1});
    QVERIFY(messages_[0].first.find(u"62") != std::u16string::npos);
    QCOMPARE(o.read("yoyaku.txt"), std::string("\r\n\r\n\r\n"));  // written before the read
    QCOMPARE(o.read("mirusu.ini"), std::string("1\r\n2\r\n3\r\n"));

    // At save: nothing is written.
    messages_.clear();
    Opened s = open([](const TempFolder& f) { writeFiles(f); });
    s.type("Text3", QStringLiteral("http://new.example/"));
    // The file is cut short behind the open window, so the read that the save itself makes is the
    // one that fails. The new address in Text3 would show up in yoyaku.txt if the reservations
    // were written before that read.
    s.folder->write("mirusu.ini", "short\r\n");
    s.click("Command2");
    // A failed read closes the window even at a save, whereas a refused download folder leaves it
    // open.
    QVERIFY(s.closed);
    QCOMPARE(messages_.size(), size_t{1});
    QCOMPARE(s.read("yoyaku.txt"), std::string("\r\n\r\n\r\n"));
    QCOMPARE(s.read("mirusu.ini"), std::string("short\r\n"));
  }

  // A missing sinki gives one message and no more: the load still succeeds, the window stays, and
  // a later save works as usual.
  void aSinkiThatCannotStartIsReported() {
    Opened o = open([](const TempFolder&) {}, false);
    QVERIFY(o.loaded);
    QCOMPARE(messages_.size(), size_t{1});
    QVERIFY(messages_[0].first.find(u"sinki") != std::u16string::npos);
    QVERIFY(messages_[0].first.find(u"53") != std::u16string::npos);
    QVERIFY(o.window->isVisible());
    o.type("Text2", QStringLiteral("50"));
    o.click("Command2");
    QCOMPARE(splitLines(o.read("mirusu.ini"))[2], std::string("50"));
  }

  void aFolderThatIsGoneFallsBackAndIsKept() {
    std::string gone;
    Opened o = open([&](const TempFolder& f) {
      // The temporary path is known only once open() has made the folder, so the lambda sets gone
      // through its reference for the checks below.
      gone = f.path() + "/no/such/folder";
      writeFiles(f, "harvalomediaselection", gone);
    });
    QVERIFY(o.loaded);
    QCOMPARE(o.text("Text1"), QString::fromStdString(gone));
    auto* dir1 = o.find<QListWidget>("Dir1");
    QCOMPARE(dir1->currentItem()->data(Qt::UserRole).toString(), QString::fromStdString(o.folder->path()));
    o.click("Command2");
    QCOMPARE(splitLines(o.read("mirusu.ini"))[0], gone);
  }

  void downloadFoldersThatCannotBeSavedAreRefused_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("saved");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks") << "   " << false;
    QTest::newRow("relative") << "photos/2004" << false;
    QTest::newRow("current folder") << "." << false;
    // The settings file is written in cp932, which has no é, so this path could not be read back
    // as the same folder.
    QTest::newRow("not in cp932") << "/srv/Caf\u00e9" << false;
    // The characters fit cp932, so it is the missing folder alone that gets this row refused.
    QTest::newRow("not there") << "/srv/\u5199\u771f-nowhere" << false;
    // Rows are built before the test has its temporary folder; {folder} holds its place and is
    // replaced in the test.
    QTest::newRow("a file") << "{folder}/mirusu.ini" << false;
    QTest::newRow("Japanese") << "{folder}/\u5199\u771f" << true;
    QTest::newRow("root") << "/" << true;
  }
  void downloadFoldersThatCannotBeSavedAreRefused() {
    QFETCH(QString, typed);
    QFETCH(bool, saved);
    Opened o = open([](const TempFolder& f) {
      writeFiles(f);
      QDir().mkpath(QString::fromStdString(f.path()) + QStringLiteral("/\u5199\u771f"));
    });
    typed.replace(QStringLiteral("{folder}"), QString::fromStdString(o.folder->path()));
    const std::string before = o.read("mirusu.ini");
    // The new address makes the refusal visible in the other file too: yoyaku.txt has to stay
    // empty, so a refused folder stops both files from being written.
    o.type("Text3", QStringLiteral("http://new.example/"));
    o.find<QLineEdit>("Text1")->setText(typed);  // pasted: the keyboard of a test types Latin-1 only
    o.click("Command2");
    if (saved) {
      QVERIFY(o.closed);
      QVERIFY(messages_.empty());
      // The comparison is on the file's cp932 bytes, so the Japanese row checks the conversion as
      // well as the path.
      QCOMPARE(splitLines(o.read("mirusu.ini"))[0], toCp932(typed.trimmed().toStdU16String()));
      return;
    }
    // The user is told why; nothing is written and the window stays for another choice.
    QVERIFY(!o.closed);
    QVERIFY(o.window->isVisible());
    QCOMPARE(messages_.size(), size_t{1});
    QVERIFY(messages_[0].first.find(u"ダウンロードフォルダー") != std::u16string::npos);
    QCOMPARE(o.read("mirusu.ini"), before);
    QCOMPARE(o.read("yoyaku.txt"), std::string("\r\n\r\n\r\n"));
    // A refusal is the user's to put right and does not count as a failure, unlike a file that
    // cannot be read.
    QVERIFY(!o.window->failed());
  }

  void aProgramFolderThatCp932CannotHoldIsNoDefault() {
    TempFolder parent;
    const std::string folder = parent.path() + "/Caf\xc3\xa9";  // "Café"
    QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
    testing::installStandIn(folder, "sinki");
    SettingsWindow window(folder, platform_);
    QVERIFY(window.load());
    QCOMPARE(messages_.size(), size_t{1});
    QVERIFY(messages_[0].first.find(u"Café") != std::u16string::npos);
    std::ifstream in(folder + "/mirusu.ini", std::ios::binary);
    const std::string settings((std::istreambuf_iterator<char>(in)), {});
    QCOMPARE(splitLines(settings)[0], std::string());  // not "…/Caf?"
    QCOMPARE(window.findChild<QLineEdit*>(QStringLiteral("Text1"))->text(), QString());
    window.close();
  }

  // Every caption shows whole with the font the window took (a second run under ja_JP.UTF-8,
  // where the font database gives the fonts their Japanese names).
  void everyCaptionFitsItsControl() {
    Opened o = open([](const TempFolder& f) { writeFiles(f); });
    o.window->show();
    const std::vector<std::string> cut = testing::captionsCutOff(*o.window);
    // The lines are logged before the check because a failing QVERIFY leaves the test at once, and
    // they tell which caption was cut.
    for (const std::string& line : cut) qWarning("cut off: %s", line.c_str());
    QVERIFY(cut.empty());
    // The check sees a font of other measures cut the captions (as Noto Sans CJK did, taken when
    // the IPA font's Japanese name was not recognised).
    const QString other = QStringLiteral("Noto Sans CJK JP");
    // The counter-check needs this font; on a machine without it only the first half of the test
    // runs.
    if (QFontDatabase::families().contains(other)) {
      for (QWidget* control : o.window->findChildren<QWidget*>()) control->setFont(QFont(other, 9));
      QVERIFY(!testing::captionsCutOff(*o.window).empty());
    }
  }

  void layout() {
    Opened o = open([](const TempFolder& f) { writeFiles(f); });
    SettingsWindow& w = *o.window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Harvalo環境設定"));
    testing::SettingsWindowProbe probe;
    // The expected places go through the window's own conversion, so the check holds at any screen
    // resolution. At 96 dots per inch a pixel is 15 twips, and the client width of 7845 twips
    // comes to 523 pixels.
    probe.pixels = [&](int twips) { return twipsToPixels(&w, twips); };
    probe.clientArea = [&] { return testing::PixelRect{0, 0, w.width(), w.height()}; };
    // x() and y() count from the control's parent, so the places match the table only for controls
    // lying directly on the window. A name that is not found gives nullopt, which the check
    // reports as missing.
    probe.place = [&](const std::string& name) -> std::optional<testing::PixelRect> {
      QWidget* c = o.find<QWidget>(name.c_str());
      if (c == nullptr) return std::nullopt;
      return testing::PixelRect{c->x(), c->y(), c->width(), c->height()};
    };
    // qobject_cast gives null for a null pointer as for another type, so a missing control has an
    // empty caption here and no null is used.
    probe.caption = [&](const std::string& name) {
      QWidget* c = o.find<QWidget>(name.c_str());
      if (auto* l = qobject_cast<QLabel*>(c)) return l->text().toStdU16String();
      if (auto* b = qobject_cast<QAbstractButton*>(c)) return b->text().toStdU16String();
      return std::u16string();
    };
    probe.tabOrder = [&] {
      std::vector<std::string> order;
      QWidget* at = o.find<QWidget>("Text1");
      // Follows the focus chain from Text1 until it comes round to Text1 again, which is listed at
      // the end but not at the start. order.empty() is tested first because back() needs an
      // element, and the limit of 40 ends the walk if Text1 is never reached.
      for (int i = 0; i < 40 && (order.empty() || order.back() != "Text1"); ++i) {
        at = at->nextInFocusChain();
        while (!(at->focusPolicy() & Qt::TabFocus)) at = at->nextInFocusChain();
        // The three option buttons may be listed singly; the check takes neighbouring names
        // beginning with "Option" as one stop.
        order.push_back(at->objectName().toStdString());
      }
      return order;
    };
    const std::vector<std::string> problems = testing::settingsLayoutProblems(probe);
    for (const std::string& problem : problems) qWarning("%s", problem.c_str());
    QVERIFY(problems.empty());
    for (QWidget* c : w.findChildren<QWidget*>()) QCOMPARE(c->font().pointSize(), 9);
    // One group: selecting one option clears the other.
    o.click("Option2");
    o.click("Option3");
    QVERIFY(!o.find<QRadioButton>("Option2")->isChecked());
  }
};

QTEST_MAIN(SettingsWindowTest)
#include "settings_window_test.moc"
