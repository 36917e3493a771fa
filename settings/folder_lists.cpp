// The drive list and the folder list (see folder_lists.h).
#include "folder_lists.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QStyle>

#include "settings_form.h"

namespace harvalo {
namespace {

// File systems that hold no folders a user keeps files in.
bool isSystemFileSystem(const QByteArray& type) {
  // Names are compared exactly; a type not listed here, such as tmpfs, stays in the drive list.
  static const QSet<QByteArray> system = {"proc",     "sysfs",      "devpts",   "devtmpfs",    "cgroup",
                                          "cgroup2",  "mqueue",     "debugfs",  "tracefs",     "securityfs",
                                          "pstore",   "bpf",        "autofs",   "hugetlbfs",   "configfs",
                                          "fusectl",  "binfmt_misc", "nsfs",    "rpc_pipefs",  "efivarfs"};
  return system.contains(type);
}

// The nearest existing folder to `path` (settings_form.h), cleaned for the lists: no "." or ".."
// segments, "/" as the separator.
QString nearestFolder(const QString& path) {
  // Cleaning also gives a folder one spelling, without a trailing slash, which setPath relies on
  // when it compares strings.
  return QDir::cleanPath(
      QDir::fromNativeSeparators(QString::fromStdString(nearestExistingFolder(path.toStdU16String(), QDir::rootPath().toStdString()))));
}

}  // namespace

FolderList::FolderList(QWidget* parent) : QListWidget(parent) {
  connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    // The path is copied out of the item first, because setPath refills the list and thereby
    // deletes the item.
    setPath(item->data(Qt::UserRole).toString());
  });
  connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem*) {
    if (onClick) onClick();
  });
}

void FolderList::setPath(const QString& path) {
  QString folder = nearestFolder(path);
  // A path that leads to the folder already shown causes neither a refill nor onChange, so an
  // onChange handler may set the same path again without looping.
  if (folder == path_) return;
  // Stored before the next two steps: fill reads it, and a handler may ask for path().
  path_ = folder;
  fill();
  if (onChange) onChange();
}

QString FolderList::path() const { return QDir::toNativeSeparators(path_); }

void FolderList::fill() {
  clear();
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  // The folders from the root down to the current one, then the folders in it.
  QStringList chain;
  for (QString p = path_;; p = QFileInfo(p).path()) {
    chain.prepend(p);
    // The root is its own parent, which ends the climb. "/home/docs" gives "/", "/home",
    // "/home/docs".
    if (QFileInfo(p).path() == p) break;
  }
  int depth = 0;
  QListWidgetItem* current = nullptr;
  for (const QString& p : chain) {
    // The root has no file name, so its whole path is shown.
    QString name = depth == 0 ? QDir::toNativeSeparators(p) : QFileInfo(p).fileName();
    auto* item = new QListWidgetItem(open, QString(depth * 2, QLatin1Char(' ')) + name, this);
    // The text is indented and holds just one name, so the full path travels with the item.
    item->setData(Qt::UserRole, p);
    current = item;
    ++depth;
  }
  const QStringList children = QDir(path_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& child : children) {
    // depth now equals the length of the chain, so the children share one level: under
    // "/home/docs" they are indented by 6 blanks.
    auto* item = new QListWidgetItem(closed, QString(depth * 2, QLatin1Char(' ')) + child, this);
    item->setData(Qt::UserRole, QDir(path_).filePath(child));
  }
  // The chain holds at least the root, so there is an item to select.
  setCurrentItem(current);
}

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
  QStringList roots;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady() || isSystemFileSystem(volume.fileSystemType())) continue;
    roots << volume.rootPath();
  }
  // Several volumes can be mounted at one place, which should appear once.
  roots.removeDuplicates();
  roots.sort();
  for (const QString& root : roots) addItem(QDir::toNativeSeparators(root), root);
  // activated comes only from a user's choice, so selectFor changes the selection without calling
  // onChange.
  connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
    if (onChange) onChange();
  });
}

void DriveList::selectFor(const QString& path) {
  // The root of the volume that holds the folder, which may be a mount point deep in the tree.
  QString root = QStorageInfo(nearestFolder(path)).rootPath();
  if (root.isEmpty()) root = QDir::rootPath();
  int index = findData(root);
  // A root skipped by the constructor, or mounted since, is added at the end, after the sorted
  // ones.
  if (index < 0) {
    addItem(QDir::toNativeSeparators(root), root);
    index = count() - 1;
  }
  setCurrentIndex(index);
}

// Uses "/" as the separator, unlike the shown text; empty when nothing is selected.
QString DriveList::rootPath() const { return currentData().toString(); }

}  // namespace harvalo
