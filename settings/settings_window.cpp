// The settings window Form3 on Qt (see settings_window.h). Places and sizes are in twips, 15 to a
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
#include "folder_lists.h"
#include "qt_platform.h"
#include "settings_layout.h"

namespace harvalo {

namespace {

// Builds the Qt controls from the shared layout table and passes their events to the form, which
// works back on the window through the view methods below. The constructor makes the controls,
// then links them for the Tab key by object name, then connects their events, so each step finds
// what the one before it made. A new drive moves the folder list, and the folder list writes the
// path box; text typed into the path box moves neither list.
template <typename Control>
Control* make(QWidget* window, SettingsControl which) {
  const ControlPlace& place = placeOf(which);
  Control* control;
  // Labels, buttons and line edits have a constructor that takes a text, and a null caption
  // becomes an empty string for them. The drive and folder lists take only a parent.
  if constexpr (std::is_constructible_v<Control, QString, QWidget*>) {
    control = new Control(place.text != nullptr ? toQString(place.text) : QString(), window);
  } else {
    control = new Control(window);
  }
  // The constructor finds the control by this name when it sets the Tab order.
  control->setObjectName(QString::fromLatin1(place.name));
  placeInTwips(control, place.left, place.top, place.width, place.height);
  return control;
}

QLineEdit* textBox(QWidget* window, SettingsControl which) {
  auto* box = make<QLineEdit>(window, which);
  box->setMaxLength(1 << 30);  // the files may hold long lines: keep them whole, not cut at 32767
  return box;
}

QLabel* label(QWidget* window, SettingsControl which) {
  auto* control = make<QLabel>(window, which);
  // QLabel centres its text vertically by default; the layout's places count from the top.
  control->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return control;
}

std::u16string boxText(const QLineEdit* box) { return box->text().toStdU16String(); }

}  // namespace

// The form only stores the reference to this window. It first calls back in a load or a save, when
// the controls exist.
SettingsWindow::SettingsWindow(ProgramFolders folders, Platform& platform)
    : form_(std::move(folders), *this, platform) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(toQString(kSettingsTitle));
  setFont(japaneseUiFont());
  setFixedSize(twipsToPixels(this, kSettingsWidth), twipsToPixels(this, kSettingsHeight));

  label(this, SettingsControl::kLabel1);
  text1_ = textBox(this, SettingsControl::kText1);
  drive1_ = make<DriveList>(this, SettingsControl::kDrive1);
  dir1_ = make<FolderList>(this, SettingsControl::kDir1);
  label(this, SettingsControl::kLabel6);
  text2_ = textBox(this, SettingsControl::kText2);
  label(this, SettingsControl::kLabel2);
  label(this, SettingsControl::kLabel3);
  reservations_[0] = textBox(this, SettingsControl::kText3);
  reservations_[1] = textBox(this, SettingsControl::kText4);
  reservations_[2] = textBox(this, SettingsControl::kText5);
  command2_ = make<QPushButton>(this, SettingsControl::kCommand2);
  command1_ = make<QPushButton>(this, SettingsControl::kCommand1);
  label(this, SettingsControl::kLabel4)->setWordWrap(true);
  options_[0] = make<QRadioButton>(this, SettingsControl::kOption1);
  options_[1] = make<QRadioButton>(this, SettingsControl::kOption2);
  options_[2] = make<QRadioButton>(this, SettingsControl::kOption3);
  optionGroup_ = new QButtonGroup(this);
  // The ids 0, 1 and 2 are the option numbers the form works with, so selectedOption can return
  // the checked id as it is.
  for (int i = 0; i < 3; ++i) optionGroup_->addButton(options_[i], i);
  check1_ = make<QCheckBox>(this, SettingsControl::kCheck1);

  QWidget* previous = nullptr;
  for (SettingsControl control : kSettingsTabOrder) {
    // Each name in the Tab order must belong to a control made above: findChild gives null for any
    // other.
    QWidget* next = findChild<QWidget*>(QString::fromLatin1(placeOf(control).name));
    if (previous != nullptr) setTabOrder(previous, next);
    previous = next;
  }

  drive1_->onChange = [this] { dir1_->setPath(drive1_->rootPath()); };
  dir1_->onChange = [this] { showFolderPath(); };
  // A click leaves the current folder as it is, so this puts that folder back into the path box
  // over whatever was typed there.
  dir1_->onClick = [this] { showFolderPath(); };
  connect(command2_, &QPushButton::clicked, this, [this] { form_.saveAndClose(); });
  connect(command1_, &QPushButton::clicked, this, [this] { close(); });
}

bool SettingsWindow::load() {
  show();
  // Paints at once instead of waiting for the event loop, which does not run yet while the form
  // reads the files.
  repaint();
  return form_.load();
}

void SettingsWindow::showFolderPath() {
  text1_->setText(dir1_->path());
  text1_->repaint();
}

std::u16string SettingsWindow::pathBox() const { return boxText(text1_); }
void SettingsWindow::setPathBox(const std::u16string& text) { text1_->setText(toQString(text)); }
void SettingsWindow::focusPathBox() { text1_->setFocus(); }
std::u16string SettingsWindow::sizeBox() const { return boxText(text2_); }
void SettingsWindow::setSizeBox(const std::u16string& text) { text2_->setText(toQString(text)); }

std::array<std::u16string, 3> SettingsWindow::reservationBoxes() const {
  return {boxText(reservations_[0]), boxText(reservations_[1]), boxText(reservations_[2])};
}

void SettingsWindow::setReservationBoxes(const std::array<std::u16string, 3>& texts) {
  for (size_t i = 0; i < 3; ++i) reservations_[i]->setText(toQString(texts[i]));
}

std::optional<int> SettingsWindow::selectedOption() const {
  const int id = optionGroup_->checkedId();
  // The group gives -1 when no button is checked, which must stay apart from option 0.
  if (id < 0) return std::nullopt;
  return id;
}

void SettingsWindow::selectOption(std::optional<int> option) {
  // The value indexes the array, so it must be 0, 1 or 2. Without a value the buttons stay as they
  // are.
  if (option) options_[*option]->setChecked(true);
}

bool SettingsWindow::todaysKindsTicked() const { return check1_->isChecked(); }
void SettingsWindow::tickTodaysKinds(bool ticked) { check1_->setChecked(ticked); }

void SettingsWindow::showFolder(const std::string& folder) {
  const QString path = QString::fromStdString(folder);
  drive1_->selectFor(path);
  // A changed folder runs onChange, which writes the path box. The form's load therefore sets the
  // path box after this call.
  dir1_->setPath(path);
}

std::u16string SettingsWindow::folderListPath() const { return dir1_->path().toStdU16String(); }

void SettingsWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  // Command1, the form and the close box all come through here.
  if (onClosed) onClosed();
}

}  // namespace harvalo
