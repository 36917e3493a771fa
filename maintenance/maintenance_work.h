// A maintenance program's work with the failure report as its only way out, the same under every
// window toolkit.
#pragma once

#include <functional>
#include <string>

namespace harvalo {

class Platform;

// Runs `work`; a failure is shown in a message box titled `caption` (with its failure code and
// point). Returns the program's exit status: 0, or 1 after a report.
int runReportingFailures(Platform& platform, const std::u16string& caption, const std::function<void()>& work);

}  // namespace harvalo
