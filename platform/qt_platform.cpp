// The platform services on Qt (see qt_platform.h).
#include "qt_platform.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QNetworkInformation>
#include <QProcess>
#include <QScreen>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <fontconfig/fontconfig.h>
#include <sys/xattr.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <vector>

#include "data_folder.h"
#include "failure.h"
#include "file.h"
#include "message_log.h"
#include "origin_mark.h"
#include "system_clock.h"

namespace harvalo {
namespace {

QtPlatform::MessageBoxHook& messageBoxHook() {
  static QtPlatform::MessageBoxHook hook;
  return hook;
}

}  // namespace

QString toQString(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

void placeInTwips(QWidget* control, int left, int top, int width, int height) {
  const QWidget* window = control->window();
  control->setGeometry(twipsToPixels(window, left), twipsToPixels(window, top), twipsToPixels(window, width),
                       twipsToPixels(window, height));
}

QtPlatform::QtPlatform() : pump_([] { QCoreApplication::processEvents(QEventLoop::AllEvents); }) {
  // A write past the process's file size limit (ulimit -f) fails with EFBIG, which the programs
  // report as a full disk, instead of killing the process without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  // The windows' icon in their title bars and the task switcher: the one the package installs in
  // the desktop's theme, else the one built in.
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("harvalo"), QIcon(QStringLiteral(":/win32/harvalo.ico"))));
}

void QtPlatform::setMessageBoxHook(MessageBoxHook hook) {
  messageBoxHook() = std::move(hook);
}

void QtPlatform::showMessage(const std::u16string& text, const std::u16string& title, MessageIcon icon) {
  if (messageBoxHook()) {
    messageBoxHook()(text, title, icon);
    return;
  }
  if (logMessageBox(title, text, icon)) return;  // an unattended run
  QMessageBox box(icon == MessageIcon::kError ? QMessageBox::Critical : QMessageBox::Information, toQString(title),
                  toQString(text), QMessageBox::Ok, window_);
  // In the windows' Japanese font, not whatever the desktop's theme gives (a monospace font, with
  // no theme at all).
  box.setFont(japaneseUiFont());
  box.exec();
}

void QtPlatform::startProgram(const std::string& folder, const std::string& name) {
  const std::string path = joinPath(folder, executableName(name));
  if (!fileExists(path)) throw Failure(kFileNotFound, "start " + path, path);
  const QString program = QString::fromStdString(path);
  if (!QProcess::startDetached(program, QStringList(), QString::fromStdString(folder))) {
    throw Failure(kPathFileAccessError, "start " + path, path);
  }
}

ProgramFolders desktopProgramFolders() {
  ProgramFolders folders = runningProgramFolders();
  if (hasOwnDataFolder()) {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty()) folders.firstDownloads = joinPath(downloads.toStdString(), "Harvalo");
  }
  return folders;
}

std::u16string QtPlatform::todayText() { return systemTodayText(); }

double QtPlatform::secondsNow() { return systemSecondsNow(); }

double QtPlatform::unixSeconds() { return static_cast<double>(std::time(nullptr)); }

QtPlatform::~QtPlatform() = default;

void QtPlatform::idle(int milliseconds) { blockFor(NetworkWait{}, milliseconds); }

Connectivity QtPlatform::connectivity() {
  if (QNetworkInformation::instance() == nullptr &&
      !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
    return Connectivity::kUnknown;
  }
  switch (QNetworkInformation::instance()->reachability()) {
    case QNetworkInformation::Reachability::Online: return Connectivity::kOnline;
    case QNetworkInformation::Reachability::Unknown: return Connectivity::kUnknown;
    default: return Connectivity::kOffline;  // disconnected, or the local network or site only
  }
}

void QtPlatform::markOrigin(const std::string& path, const std::string& address, const std::string& referrer) {
  writeOriginAttributes(path, address, referrer, ::setxattr);
}

void QtPlatform::waitForEvents(const NetworkWait& network, int timeoutMs) {
  if (network.ready) {
    // News is there: the window's waiting events are handled, nothing is waited for.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return;
  }
  // Events already waiting (a click, a key, a repaint) end the wait at once, handled: the crawl
  // looks at what they did.
  blockFor(network, NetworkWait::sooner(timeoutMs, network.timeoutMs));
}

void QtPlatform::blockFor(const NetworkWait& network, int timeoutMs) {
  if (timeoutMs == 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return;
  }
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (dispatcher == nullptr) {  // no event loop at all (no application): the network alone
    waitForNetwork(network, timeoutMs);
    return;
  }
  if (!timer_) {
    timer_ = std::make_unique<QTimer>();
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
  }
  watch(network);
  if (timeoutMs > 0) timer_->start(timeoutMs);
  // Returns once something came and was handled: a notifier's or the timer's activation counts.
  dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  timer_->stop();
  // Between waits the crawl moves the transfers itself; a socket it does not read now must not
  // wake every event processing.
  for (auto& [socket, watched] : sockets_) {
    if (watched.read) watched.read->setEnabled(false);
    if (watched.write) watched.write->setEnabled(false);
  }
}

void QtPlatform::watch(const NetworkWait& network) {
  // Sockets the library no longer names go: it may close them, and their numbers come again.
  for (auto it = sockets_.begin(); it != sockets_.end();) {
    const bool named = std::any_of(network.sockets.begin(), network.sockets.end(),
                                   [&](const NetworkWait::Socket& s) { return s.socket == it->first; });
    it = named ? std::next(it) : sockets_.erase(it);
  }
  for (const NetworkWait::Socket& s : network.sockets) {
    Watched& watched = sockets_[s.socket];
    if (s.read && !watched.read) watched.read = std::make_unique<QSocketNotifier>(s.socket, QSocketNotifier::Read);
    if (s.write && !watched.write) watched.write = std::make_unique<QSocketNotifier>(s.socket, QSocketNotifier::Write);
    if (watched.read) watched.read->setEnabled(s.read);
    if (watched.write) watched.write->setEnabled(s.write);
  }
}

void RepaintPacer::repaint(QWidget* widget) {
  constexpr int64_t kFrameMs = 15;
  const int64_t now = systemSteadyClock().steadyMs();
  if (now - lastMs_ >= kFrameMs) {
    widget->repaint();
    lastMs_ = systemSteadyClock().steadyMs();
  } else {
    widget->update();
  }
}

int twipsToPixels(const QWidget* widget, int twips) {
  qreal dpi = 96.0;
  if (widget != nullptr && widget->screen() != nullptr) dpi = widget->screen()->logicalDotsPerInch();
  if (dpi <= 0) dpi = 96.0;
  return qRound(twips * dpi / 1440.0);
}

namespace {

// The family names of each installed font, in every language its maker gave one ("IPAPGothic", and
// "IPA Pゴシック" for Japanese), asked of fontconfig once.
const std::vector<QStringList>& namesOfEachFont() {
  static const std::vector<QStringList> fonts = [] {
    std::vector<QStringList> list;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* wanted = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, wanted);
    for (int i = 0; set != nullptr && i < set->nfont; ++i) {
      QStringList names;
      FcChar8* name = nullptr;
      for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &name) == FcResultMatch; ++n) {
        names << QString::fromUtf8(reinterpret_cast<const char*>(name));
      }
      list.push_back(names);
    }
    if (set != nullptr) FcFontSetDestroy(set);
    FcObjectSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return list;
  }();
  return fonts;
}

}  // namespace

QStringList familyNames(const QString& family) {
  // The font database lists a font under the name that suits the locale.
  QStringList names{family};
  for (const QStringList& ofFont : namesOfEachFont()) {
    if (!ofFont.contains(family, Qt::CaseInsensitive)) continue;
    for (const QString& other : ofFont) {
      if (!names.contains(other, Qt::CaseInsensitive)) names << other;
    }
  }
  return names;
}

QFont japaneseUiFont() {
  // MS UI Gothic, or a font made to its measure (the IPA Gothic fonts), so that the windows' texts
  // fit the places laid out for them; else any Japanese font. Each is found by every name it has:
  // under a Japanese locale the font database names IPAPGothic "IPA Pゴシック".
  static const QStringList preferred = {
      QStringLiteral("MS UI Gothic"),     QStringLiteral("IPAPGothic"),   QStringLiteral("IPAGothic"),
      QStringLiteral("IPAexGothic"),      QStringLiteral("TakaoPGothic"), QStringLiteral("Noto Sans CJK JP"),
      QStringLiteral("Noto Sans JP"),     QStringLiteral("VL Gothic"),    QStringLiteral("Meiryo"),
      QStringLiteral("Yu Gothic UI"),     QStringLiteral("Hiragino Sans"),
  };
  const QStringList families = QFontDatabase::families(QFontDatabase::Japanese);
  for (const QString& family : preferred) {
    for (const QString& name : familyNames(family)) {
      for (const QString& listed : families) {
        if (listed.compare(name, Qt::CaseInsensitive) == 0) return QFont(listed, 9);
      }
    }
  }
  if (!families.isEmpty()) return QFont(families.first(), 9);
  return QFont(QString(), 9);
}

}  // namespace harvalo
