// The common life of a maintenance program on Qt (see maintenance_main.h).
#include "maintenance_main.h"

#include <QApplication>
#include <QTimer>

#include "maintenance_work.h"
#include "maintenance_window.h"
#include "qt_platform.h"
#include "throttled_event_pump.h"

namespace harvalo {

int runMaintenanceProgram(int argc, char** argv, const std::u16string& caption,
                          const std::function<void(Platform& platform, const std::function<void()>& repaint)>& work) {
  QApplication app(argc, argv);
  QtPlatform platform;
  MaintenanceWindow window(toQString(caption));
  platform.setWindow(&window);
  int exitCode = 0;
  window.show();
  QTimer::singleShot(0, &window, [&] {
    window.repaint();
    // The rebuild asks for a repaint after each record it appends, which would be its own work's
    // cost many times over; the window is drawn again at most every 5 ms, as events are handled.
    ThrottledEventPump repaints([&window] { window.repaintNow(); });
    exitCode = runReportingFailures(platform, caption, [&] { work(platform, [&repaints] { repaints.yieldEvents(); }); });
    window.finish();
    window.close();
    QCoreApplication::exit(exitCode);
  });
  app.exec();
  return exitCode;
}

}  // namespace harvalo
