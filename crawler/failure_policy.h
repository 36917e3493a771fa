// The crawler's failure policy, the one place that decides what a failure does: skip the failed
// operation and go on, or show the error box and end the run.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "failure.h"

namespace harvalo {

class MessageBoxes;
class NetworkState;

// Skip: codes 13, 14, 51, 52, 53, 76 and every code of 1000 or above. Everything else ends the run.
bool isSkipped(int failureCode);

// What a failed transfer says beyond its own address. Most failures are the page's or the file's
// own (a name that does not exist, a refused connection, a time-out, a site that is gone): the
// crawl passes the page over or gives the file up, as old queues full of dead sites need. A few say
// that no page could be fetched now, whichever it was: the run ends there and uses up nothing.
enum class TransferTrouble {
  kOwn,                   // the page's or the file's own
  kNoNetwork,             // no route to any network, or the resolver out of reach
  kUntrustedCertificate,  // the server's certificate did not verify: the page's own, told as such
  kUnreadableTrustFile,   // the trust file the user named cannot be read: no secure address can be fetched
};
TransferTrouble troubleOf(int failureCode);

// " 62 予期しないエラーです、再起動して続きから取り込願います。" for 62, and so on.
std::u16string failureMessage(int failureCode);
// What the error box says of a failure that ends the run: for one the user can mend (a permission,
// a full disk …), what is wrong with its place and what to do (failure_report.h); else the message
// of its code.
std::u16string reportedMessage(std::exception_ptr failure);
inline constexpr const char16_t* kFailureTitle = u"エラー";

// What an operation run under the policy came to.
enum class [[nodiscard]] Attempt {
  kDone,     // it succeeded
  kSkipped,  // it failed in the skip class: whatever it was to set keeps its old value
  kRunEnds,  // it failed otherwise: the error box has been shown and every file closed; the
             // caller ends the run (Outcome::end(1)) and does nothing more
};

class FailurePolicy {
 public:
  FailurePolicy(MessageBoxes& boxes, NetworkState& network, std::function<void()> closeAllFiles)
      : boxes_(boxes), network_(network), closeAllFiles_(std::move(closeAllFiles)) {}

  // Runs one operation under the policy: kDone when it succeeded, kSkipped when it failed and was
  // skipped, kRunEnds when the failure was outside the skip class (the error box shown, every file
  // closed once the user has dismissed it).
  template <typename Operation>
  Attempt attempt(Operation&& operation);
  // The same for an operation that needs new room on the disk, where the downloads in flight may
  // hold it: when it fails for lack of room (61) and `giveBackRoom` frees some (true), it is tried
  // once more, under `attempt`.
  template <typename Operation, typename GiveBackRoom>
  Attempt attemptGivingRoom(Operation&& operation, GiveBackRoom&& giveBackRoom);

  // The code a failure carries; C++ failures that are not ours get the codes of their kind.
  static int codeOf(std::exception_ptr failure);

  // Shows the error box of a failure that ends the run and closes every file once the user has
  // dismissed it: the run is over (kRunEnds).
  Attempt reportAndEnd(std::exception_ptr failure);

  // A transfer's failure that says no page can be fetched now, whichever it is: no route to any
  // network or no resolver (while the system does not say it is online), or a trust file named
  // that cannot be read. What the user is told when the run ends at its turn; nothing for a
  // failure that is the page's or the file's own (passed over as ever).
  std::optional<std::u16string> endingTrouble(int failureCode);
  // Ends the run with `message`, as reportAndEnd ends it (the caller has queued its page again).
  Attempt endWith(const std::u16string& message);

  // Runs just before the error box of a failure that ends the run, given the failure (null for an
  // end by endWith), so that the window then shows what it showed when the failing operation's
  // turn came; empty for nothing.
  void setBeforeReport(std::function<void(std::exception_ptr)> beforeReport) { beforeReport_ = std::move(beforeReport); }

 private:
  // Runs the operation: its failure, or nothing when it succeeded.
  template <typename Operation>
  static std::exception_ptr failureOf(Operation& operation);

  MessageBoxes& boxes_;
  NetworkState& network_;
  std::function<void()> closeAllFiles_;
  std::function<void(std::exception_ptr)> beforeReport_;
};

template <typename Operation>
std::exception_ptr FailurePolicy::failureOf(Operation& operation) {
  try {
    operation();
    return nullptr;
  } catch (const std::exception&) {
    return std::current_exception();
  }
}

template <typename Operation>
Attempt FailurePolicy::attempt(Operation&& operation) {
  const std::exception_ptr failure = failureOf(operation);
  if (!failure) return Attempt::kDone;
  if (isSkipped(codeOf(failure))) return Attempt::kSkipped;
  return reportAndEnd(failure);
}

template <typename Operation, typename GiveBackRoom>
Attempt FailurePolicy::attemptGivingRoom(Operation&& operation, GiveBackRoom&& giveBackRoom) {
  const std::exception_ptr failure = failureOf(operation);
  if (!failure) return Attempt::kDone;
  const int code = codeOf(failure);
  if (code == kDiskFull && giveBackRoom()) return attempt(operation);
  if (isSkipped(code)) return Attempt::kSkipped;
  return reportAndEnd(failure);
}

}  // namespace harvalo
