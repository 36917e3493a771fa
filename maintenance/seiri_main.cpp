// seiri, the store organizer: thins a grown store, rebuilds it, and starts the crawler again.
#include "data_folder.h"
#include "formats.h"
#include "maintenance_main.h"
#include "organizer.h"
#include "services.h"

int main(int argc, char** argv) {
  return harvalo::runMaintenanceProgram(argc, argv, u"データの整理", [](harvalo::Platform& platform, const auto& repaint) {
    const harvalo::ProgramFolders folders = harvalo::runningProgramFolders();
    harvalo::organizeStore(folders.data, platform, repaint);
    platform.startProgram(folders.programs, harvalo::kCrawlerProgram);
  });
}
