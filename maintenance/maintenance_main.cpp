// The common life of a maintenance program (see maintenance_main.h).
#include "maintenance_main.h"

#include <QApplication>
#include <QTimer>

#include "failure_report.h"
#include "maintenance_window.h"

namespace harvalo {

int runMaintenanceProgram(int argc, char** argv, const QString& caption,
                          const std::function<void(QtPlatform& platform, MaintenanceWindow& window)>& work) {
  QApplication app(argc, argv);
  QtPlatform platform;
  MaintenanceWindow window(caption);
  platform.setWindow(&window);
  int exitCode = 0;
  window.show();
  QTimer::singleShot(0, &window, [&] {
    window.repaint();
    try {
      work(platform, window);
    } catch (const Failure& failure) {
      platform.messageBox(failureReport(failure), caption.toStdU16String());
      exitCode = 1;
    } catch (const std::exception& error) {
      platform.messageBox(failureReport(Failure(kInternalFailure, error.what())), caption.toStdU16String());
      exitCode = 1;
    }
    window.finish();
    window.close();
    QCoreApplication::exit(exitCode);
  });
  app.exec();
  return exitCode;
}

}  // namespace harvalo
