// The platform services on Qt (see qt_platform.h).
#include "qt_platform.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStringList>
#include <QThread>
#include <QWidget>

#include "failure.h"
#include "file.h"
#include "message_log.h"
#include "system_clock.h"

namespace harvalo {
namespace {

std::function<void(const std::u16string&, const std::u16string&)>& messageBoxHook() {
  static std::function<void(const std::u16string&, const std::u16string&)> hook;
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

QtPlatform::QtPlatform() : pump_([] { QCoreApplication::processEvents(QEventLoop::AllEvents); }) {}

void QtPlatform::setMessageBoxHook(std::function<void(const std::u16string&, const std::u16string&)> hook) {
  messageBoxHook() = std::move(hook);
}

void QtPlatform::messageBox(const std::u16string& text, const std::u16string& title) {
  if (messageBoxHook()) {
    messageBoxHook()(text, title);
    return;
  }
  if (logMessageBox(title, text)) return;  // an unattended run
  QMessageBox box(QMessageBox::Critical, toQString(title), toQString(text), QMessageBox::Ok, window_);
  box.exec();
}

void QtPlatform::startProgram(const std::string& folder, const std::string& name) {
  const std::string path = joinPath(folder, executableName(name));
  if (!fileExists(path)) throw Failure(kFileNotFound, "start " + path);
  const QString program = QString::fromStdString(path);
  if (!QProcess::startDetached(program, QStringList(), QString::fromStdString(folder))) {
    throw Failure(kPathFileAccessError, "start " + path);
  }
}

std::u16string QtPlatform::todayText() { return systemTodayText(); }

double QtPlatform::secondsNow() { return systemSecondsNow(); }

void QtPlatform::idle(int milliseconds) {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void RepaintPacer::repaint(QWidget* widget) {
  constexpr int64_t kFrame = 15'000'000;
  const int64_t now = ThrottledEventPump::steadyNow();
  if (now - lastNanoseconds_ >= kFrame) {
    widget->repaint();
    lastNanoseconds_ = ThrottledEventPump::steadyNow();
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

QFont japaneseUiFont() {
  // MS UI Gothic, or a font made to its measure (the IPA Gothic fonts), so that the windows' texts
  // fit the places laid out for them; else any Japanese font. Under a Japanese locale the font
  // database names a font by its Japanese name ("IPA Pゴシック"), so both names are listed.
  static const QStringList preferred = {
      QStringLiteral("MS UI Gothic"),    QStringLiteral("IPAPGothic"),     QStringLiteral("IPA Pゴシック"),
      QStringLiteral("IPAGothic"),       QStringLiteral("IPAゴシック"),    QStringLiteral("IPAexGothic"),
      QStringLiteral("IPAexゴシック"),   QStringLiteral("TakaoPGothic"),   QStringLiteral("Takao Pゴシック"),
      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP"),  QStringLiteral("VL Gothic"),
      QStringLiteral("VL ゴシック"),     QStringLiteral("Meiryo"),         QStringLiteral("Yu Gothic UI"),
      QStringLiteral("Hiragino Sans"),
  };
  const QStringList families = QFontDatabase::families(QFontDatabase::Japanese);
  for (const QString& name : preferred) {
    if (families.contains(name, Qt::CaseInsensitive)) return QFont(name, 9);
  }
  if (!families.isEmpty()) return QFont(families.first(), 9);
  return QFont(QString(), 9);
}

}  // namespace harvalo
