// The crawler's failure policy (see failure_policy.h).
#include "failure_policy.h"

#include <new>

#include "crawler_texts.h"
#include "failure.h"
#include "failure_report.h"
#include "services.h"
#include "text.h"

namespace harvalo {

// Turns a caught exception into a code that decides whether the crawl goes on. For a skipped code
// `attempt` returns false; any other reaches `reportAndEnd`, which shows the box, closes the files
// and unwinds the run.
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

TransferTrouble troubleOf(int failureCode) {
  switch (failureCode) {
    case kTransferNoRoute:
    case kTransferNoResolver: return TransferTrouble::kNoNetwork;
    case kTransferUntrustedCertificate: return TransferTrouble::kUntrustedCertificate;
    case kTransferUnreadableTrustFile: return TransferTrouble::kUnreadableTrustFile;
    default: return TransferTrouble::kOwn;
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
    // 7 is not a skipped code, so this ends the run; another standard exception becomes
    // `kInternalFailure`, which is skipped.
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
  if (beforeReport_) beforeReport_(failure);
  boxes_.messageBox(reportedMessage(failure), kFailureTitle);
  closeAllFiles_();
  return Attempt::kRunEnds;
}

std::optional<std::u16string> FailurePolicy::endingTrouble(int failureCode) {
  switch (troubleOf(failureCode)) {
    case TransferTrouble::kNoNetwork:
      // A failure that says so while the system says it is online is one server's fault.
      if (network_.connectivity() == Connectivity::kOnline) return std::nullopt;
      return std::u16string(kNoNetwork);
    case TransferTrouble::kUnreadableTrustFile: return std::u16string(kTrustFileUnreadable);
    case TransferTrouble::kOwn:
    case TransferTrouble::kUntrustedCertificate: return std::nullopt;
  }
  return std::nullopt;
}

Attempt FailurePolicy::endWith(const std::u16string& message) {
  if (beforeReport_) beforeReport_(nullptr);
  boxes_.messageBox(message, kCrawlerTitle);
  closeAllFiles_();
  return Attempt::kRunEnds;
}

}  // namespace harvalo
