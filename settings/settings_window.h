// The settings window Form3 "Harvalo環境設定" on Qt: the download folder, the size floor, which
// kinds of files the crawler keeps, and three addresses reserved for its next starts. Its controls
// come from the one layout (settings_layout.h) and its flow from the engine (settings_form.h).
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "settings_form.h"
#include "settings_view.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace harvalo {

class DriveList;
class FolderList;
class Platform;

class SettingsWindow : public QWidget, public SettingsView {
 public:
  // `folders`: the data files', sinki's, and the download folder a first run proposes (one folder in
  // the portable layout).
  SettingsWindow(ProgramFolders folders, Platform& platform);

  // The load: shows the window, writes the files of a first run (and starts sinki), and fills the
  // controls. Returns false when the files cannot be read: the report has been shown and the
  // window closed.
  bool load();
  // A failure was reported to the user (the program ends with a non-zero status).
  bool failed() const { return form_.failed(); }

  // Runs when the window has closed (saved or not); the program ends then.
  std::function<void()> onClosed;

  // SettingsView.
  std::u16string pathBox() const override;
  void setPathBox(const std::u16string& text) override;
  void focusPathBox() override;
  std::u16string sizeBox() const override;
  void setSizeBox(const std::u16string& text) override;
  std::array<std::u16string, 3> reservationBoxes() const override;
  void setReservationBoxes(const std::array<std::u16string, 3>& texts) override;
  std::optional<int> selectedOption() const override;
  void selectOption(std::optional<int> option) override;
  bool todaysKindsTicked() const override;
  void tickTodaysKinds(bool ticked) override;
  void showFolder(const std::string& folder) override;
  std::u16string folderListPath() const override;
  void closeWindow() override { close(); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void showFolderPath();

  SettingsForm form_;
  QLineEdit* text1_;
  DriveList* drive1_;
  FolderList* dir1_;
  QLineEdit* text2_;
  QLineEdit* reservations_[3];
  QPushButton* command1_;
  QPushButton* command2_;
  QRadioButton* options_[3];
  QButtonGroup* optionGroup_;
  QCheckBox* check1_;
};

}  // namespace harvalo
