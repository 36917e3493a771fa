// The settings window Form3 "Harvalo環境設定": the download folder, the size floor, which kinds of
// files the crawler keeps, and three addresses reserved for its next starts.
#pragma once

#include <QWidget>
#include <optional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace harvalo {

class DriveList;
class FolderList;
class Platform;

class SettingsWindow : public QWidget {
 public:
  SettingsWindow(std::string programFolder, Platform& platform);

  // The load: shows the window, writes the files of a first run (and starts sinki), and fills the
  // controls. Returns false when the files cannot be read: the report has been shown and the
  // window closed.
  bool load();

  // The option button that is selected: 0, 1 or 2, or none.
  std::optional<int> selectedOption() const;

  // Runs when the window has closed (saved or not); the program ends then.
  std::function<void()> onClosed;

  // A failure was reported to the user (the program ends with a non-zero status).
  bool failed() const { return failed_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void saveAndClose();
  void showFolderPath();

  std::string folder_;
  Platform& platform_;
  QLineEdit* text1_;
  DriveList* drive1_;
  FolderList* dir1_;
  QLineEdit* text2_;
  QLineEdit* text3_;
  QLineEdit* text4_;
  QLineEdit* text5_;
  QPushButton* command1_;
  QPushButton* command2_;
  QRadioButton* options_[3];
  QButtonGroup* optionGroup_;
  QCheckBox* check1_;
  bool failed_ = false;
};

}  // namespace harvalo
