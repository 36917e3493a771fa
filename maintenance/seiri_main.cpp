// seiri, the store organizer: thins a grown store, rebuilds it, and starts the crawler again.
#include "file.h"
#include "formats.h"
#include "maintenance_main.h"
#include "maintenance_window.h"
#include "organizer.h"

int main(int argc, char** argv) {
  return harvalo::runMaintenanceProgram(
      argc, argv, QStringLiteral("データの整理"), [](harvalo::QtPlatform& platform, harvalo::MaintenanceWindow& window) {
        const std::string folder = harvalo::programFolder();
        harvalo::organizeStore(folder, platform, [&window] { window.repaintNow(); });
        platform.startProgram(folder, harvalo::kCrawlerProgram);
      });
}
