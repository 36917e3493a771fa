// A maintenance program's work (see maintenance_work.h).
#include "maintenance_work.h"

#include "failure.h"
#include "failure_report.h"
#include "services.h"

namespace harvalo {

// Turns the way the work ends into an exit status: 0 when it returns, 1 once its exception has
// been shown.
int runReportingFailures(Platform& platform, const std::u16string& caption, const std::function<void()>& work) {
  try {
    work();
    return 0;
  } catch (const Failure& failure) {
    platform.messageBox(failureReport(failure), caption);
  } catch (const std::exception& error) {
    // Wrapped as a Failure under kInternalFailure, so both kinds share one report.
    platform.messageBox(failureReport(Failure(kInternalFailure, error.what())), caption);
  }
  return 1;
}

}  // namespace harvalo
