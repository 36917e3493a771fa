// The settings window Form3 (see settings_window.h). Places and sizes are in twips, 15 to a
// pixel at 96 dots per inch.
#include "settings_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "cp932.h"
#include "failure_report.h"
#include "folder_lists.h"
#include "qt_platform.h"
#include "settings_editor.h"

namespace harvalo {

namespace {

QLabel* label(QWidget* window, const char* name, const char16_t* text, int left, int top, int width, int height) {
  auto* control = new QLabel(toQString(text), window);
  control->setObjectName(QString::fromLatin1(name));
  control->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  placeInTwips(control, left, top, width, height);
  return control;
}

QLineEdit* textBox(QWidget* window, const char* name, int left, int top, int width, int height) {
  auto* control = new QLineEdit(window);
  control->setObjectName(QString::fromLatin1(name));
  control->setMaxLength(1 << 30);  // the files may hold long lines: keep them whole, not cut at 32767
  placeInTwips(control, left, top, width, height);
  return control;
}

template <typename Control>
Control* control(QWidget* window, const char* name, const char16_t* text, int left, int top, int width, int height) {
  auto* c = new Control(toQString(text), window);
  c->setObjectName(QString::fromLatin1(name));
  placeInTwips(c, left, top, width, height);
  return c;
}

std::u16string boxText(const QLineEdit* box) { return box->text().toStdU16String(); }

}  // namespace

SettingsWindow::SettingsWindow(std::string programFolder, Platform& platform)
    : folder_(std::move(programFolder)), platform_(platform) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QStringLiteral("Harvalo環境設定"));
  setFont(japaneseUiFont());
  // The window of old was 3630 twips high; the row of today's kinds below it makes it 4035.
  setFixedSize(twipsToPixels(this, 7845), twipsToPixels(this, 4035));

  label(this, "Label1", u"ダウンロードフォルダーの設定", 120, 120, 2535, 255);
  text1_ = textBox(this, "Text1", 120, 360, 4335, 270);
  drive1_ = new DriveList(this);
  drive1_->setObjectName(QStringLiteral("Drive1"));
  placeInTwips(drive1_, 120, 720, 3015, 300);
  dir1_ = new FolderList(this);
  dir1_->setObjectName(QStringLiteral("Dir1"));
  placeInTwips(dir1_, 120, 1080, 3015, 1560);
  label(this, "Label6", u"10 ～ 150", 4920, 120, 1095, 255);
  text2_ = textBox(this, "Text2", 4920, 360, 495, 270);
  label(this, "Label2", u"Kb 以下のファイルはすてる", 5520, 405, 2175, 255);
  label(this, "Label3", u"次回起動時調査予約 URL (http://～)", 3360, 840, 3015, 255);
  text3_ = textBox(this, "Text3", 3360, 1080, 4335, 270);
  text4_ = textBox(this, "Text4", 3360, 1440, 4335, 270);
  text5_ = textBox(this, "Text5", 3360, 1800, 4335, 270);
  command2_ = control<QPushButton>(this, "Command2", u"設定保存して閉じる", 3360, 2160, 2055, 495);
  command1_ = control<QPushButton>(this, "Command1", u"保存しないで閉じる", 5640, 2160, 2055, 495);
  QLabel* caution = label(this, "Label4", kCautionText, 120, 2760, 7335, 375);
  caution->setWordWrap(true);
  options_[0] = control<QRadioButton>(this, "Option1", u"全ファイル", 3480, 3240, 1095, 255);
  options_[1] = control<QRadioButton>(this, "Option2", u"動画はすてる", 4920, 3120, 1335, 495);
  options_[2] = control<QRadioButton>(this, "Option3", u"画像はすてる", 6360, 3120, 1455, 495);
  optionGroup_ = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) optionGroup_->addButton(options_[i], i);
  check1_ = control<QCheckBox>(this, "Check1", kTodaysKindsCaption, 3480, 3660, 4335, 255);

  QWidget* order[] = {text1_, drive1_, dir1_, command1_, command2_, text2_, text3_, text4_, text5_,
                      options_[0], options_[1], options_[2], check1_};
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  drive1_->onChange = [this] { dir1_->setPath(drive1_->rootPath()); };
  dir1_->onChange = [this] { showFolderPath(); };
  dir1_->onClick = [this] { showFolderPath(); };
  connect(command2_, &QPushButton::clicked, this, [this] { saveAndClose(); });
  connect(command1_, &QPushButton::clicked, this, [this] { close(); });
}

void SettingsWindow::showFolderPath() {
  text1_->setText(dir1_->path());
  text1_->repaint();
}

bool SettingsWindow::load() {
  show();
  repaint();
  EditorLoad loaded;
  try {
    loaded = loadEditor(folder_, platform_);
  } catch (const Failure& failure) {
    platform_.messageBox(failureReport(failure), u"Harvalo環境設定");
    failed_ = true;
    close();
    return false;
  }
  if (loaded.defaultFolderProblem) platform_.messageBox(*loaded.defaultFolderProblem, u"Harvalo環境設定");
  if (loaded.seedingFailure) {
    platform_.messageBox(u"初起動プログラム sinki を起動できませんでした。\n" + failureReport(*loaded.seedingFailure),
                         u"Harvalo環境設定");
  }
  const EditorData& shown = loaded.data;
  text3_->setText(toQString(shown.reservations[0]));
  text4_->setText(toQString(shown.reservations[1]));
  text5_->setText(toQString(shown.reservations[2]));
  text2_->setText(toQString(shown.sizeText));
  const QString line1 = toQString(shown.downloadFolder);
  const QString fallback = QString::fromStdString(folder_);
  drive1_->selectFor(nearestExistingFolder(line1, fallback));
  dir1_->setPath(nearestExistingFolder(line1, fallback));
  // The path box shows the folder list's folder; a folder that is not there is shown as read.
  const QString wanted = QDir::fromNativeSeparators(line1.trimmed());
  const bool present = !wanted.isEmpty() && !QDir::isRelativePath(wanted) && QDir(wanted).exists();
  text1_->setText(present ? dir1_->path() : line1);
  if (shown.option) options_[*shown.option]->setChecked(true);
  check1_->setChecked(shown.todaysKinds);
  text1_->setFocus();
  return true;
}

std::optional<int> SettingsWindow::selectedOption() const {
  int id = optionGroup_->checkedId();
  if (id < 0) return std::nullopt;
  return id;
}

void SettingsWindow::saveAndClose() {
  // A folder the crawler could not save into is refused: the window stays, nothing is written.
  if (std::optional<std::u16string> problem = downloadFolderProblem(boxText(text1_))) {
    platform_.messageBox(*problem + u"\n設定は保存していません。", u"Harvalo環境設定");
    text1_->setFocus();
    return;
  }
  text2_->setText(toQString(correctedSizeText(boxText(text2_))));
  try {
    saveEditor(folder_, boxText(text1_), boxText(text2_), selectedOption(), check1_->isChecked(),
               {boxText(text3_), boxText(text4_), boxText(text5_)});
  } catch (const Failure& failure) {
    platform_.messageBox(failureReport(failure), u"Harvalo環境設定");
    failed_ = true;
  }
  close();
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  if (onClosed) onClosed();
}

}  // namespace harvalo
