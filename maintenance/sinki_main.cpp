// sinki, the first start: builds a fresh URL store of the built-in sites and ends.
#include "data_folder.h"
#include "maintenance_main.h"
#include "seeding.h"

int main(int argc, char** argv) {
  return harvalo::runMaintenanceProgram(argc, argv, u"初起動", [](harvalo::Platform& platform, const auto& repaint) {
    harvalo::runSeeding(harvalo::dataFolder(), platform, repaint);
  });
}
