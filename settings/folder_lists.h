// The drive list and the folder list of the settings window. On platforms with drive letters the
// drive list holds the drives; elsewhere it holds the mounted file systems. The folder list shows
// the current folder with the folders above it and the folders in it: a click only highlights, a
// double click (or Enter) opens a folder and makes it current.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <functional>

namespace harvalo {

class FolderList : public QListWidget {
 public:
  explicit FolderList(QWidget* parent);

  // Makes `path` current; a folder that does not exist gives way to its nearest existing parent.
  void setPath(const QString& path);
  // The current folder, with the platform's separators.
  QString path() const;

  // Runs when the current folder changes, and on a click in the list.
  std::function<void()> onChange;
  std::function<void()> onClick;

 private:
  void fill();
  QString path_;
};

class DriveList : public QComboBox {
 public:
  explicit DriveList(QWidget* parent);

  // Selects the drive or file system that holds `path` (or its nearest existing parent).
  void selectFor(const QString& path);
  // The root folder of the selected entry.
  QString rootPath() const;

  // Runs when the user chooses another entry.
  std::function<void()> onChange;
};

}  // namespace harvalo
