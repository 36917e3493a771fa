// The common life of a maintenance program: show the window, do the work with the failure report
// as the only way out, end.
#pragma once

#include <functional>

#include "qt_platform.h"

class QString;

namespace harvalo {

class MaintenanceWindow;

// Runs `work` in a shown MaintenanceWindow titled `caption`, from the event loop; a Failure ends
// the program with the error report. Returns the program's exit code.
int runMaintenanceProgram(int argc, char** argv, const QString& caption,
                          const std::function<void(QtPlatform& platform, MaintenanceWindow& window)>& work);

}  // namespace harvalo
