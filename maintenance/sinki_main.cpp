// sinki, the first start: builds a fresh URL store of the built-in sites and ends.
#include "file.h"
#include "maintenance_main.h"
#include "maintenance_window.h"
#include "seeding.h"

int main(int argc, char** argv) {
  return harvalo::runMaintenanceProgram(argc, argv, QStringLiteral("初起動"),
                                        [](harvalo::QtPlatform& platform, harvalo::MaintenanceWindow& window) {
                                          harvalo::runSeeding(harvalo::programFolder(), platform,
                                                              [&window] { window.repaintNow(); });
                                        });
}
