// The crawler's failure policy (see failure_policy.h).
#include "failure_policy.h"

#include <new>

#include "failure.h"
#include "failure_report.h"
#include "services.h"
#include "text.h"

namespace harvalo {

bool isSkipped(int failureCode) {
  if (failureCode >= 1000) return true;
  switch (failureCode) {
    case kTypeMismatch:
    case kOutOfTextSpace:
    case kInternalFailure:
    case kBadFileNameOrNumber:
    case kFileNotFound:
    case kPathNotFound:
      return true;
    default:
      return false;
  }
}

std::u16string failureMessage(int failureCode) {
  return u" " + decimalText(failureCode) + u" 予期しないエラーです、再起動して続きから取り込願います。";
}

int FailurePolicy::codeOf(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Failure& f) {
    return f.code();
  } catch (const std::bad_alloc&) {
    return 7;  // out of memory
  } catch (...) {
    return kInternalFailure;
  }
}

std::u16string reportedMessage(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Failure& f) {
    if (std::optional<std::u16string> mendable = mendableReport(f)) return *mendable;
  } catch (...) {
  }
  return failureMessage(FailurePolicy::codeOf(failure));
}

Attempt FailurePolicy::reportAndEnd(std::exception_ptr failure) {
  if (beforeReport_) beforeReport_();
  boxes_.messageBox(reportedMessage(failure), kFailureTitle);
  closeAllFiles_();
  return Attempt::kRunEnds;
}

}  // namespace harvalo
