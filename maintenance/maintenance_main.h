// The common life of a maintenance program: show the window, do the work with the failure report
// as the only way out, end. One implementation per window toolkit (maintenance_main.cpp on Qt,
// maintenance_main_win32.cpp on Windows); sinki and seiri are the same on both.
#pragma once

#include <functional>
#include <string>

namespace harvalo {

class Platform;

// Runs `work` in a shown window of the maintenance programs titled `caption`, from the event loop;
// `work` gets the platform and a function that draws the window at once. A Failure ends the
// program with the error report. Returns the program's exit status (1 after a failure report).
int runMaintenanceProgram(int argc, char** argv, const std::u16string& caption,
                          const std::function<void(Platform& platform, const std::function<void()>& repaint)>& work);

}  // namespace harvalo
