// seiri, the store organizer: thins a grown store, rebuilds it, and starts the crawler again.
#include "data_folder.h"
#include "file.h"
#include "formats.h"
#include "maintenance_main.h"
#include "organizer.h"
#include "services.h"

int main(int argc, char** argv) {
  return harvalo::runMaintenanceProgram(argc, argv, u"データの整理", [](harvalo::Platform& platform, const auto& repaint) {
    const std::string folder = harvalo::dataFolder();
    harvalo::organizeStore(folder, platform, repaint);
    platform.startProgram(harvalo::programFolder(), harvalo::kCrawlerProgram);
  });
}
