// What a step of the crawl comes to, as a value the caller must look at: it goes on, it waits for
// something to happen, the files parted from what was decided ahead (a Replan), or the run is over
// with the process's exit status. Nothing carries the end of a run as an exception: the functions
// that can end it return an Outcome, up to the crawl loop, which ends the run.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "crawl_ids.h"

namespace harvalo {

// Where the crawl takes up a page again after a rollback: `page`, and how.
struct Replan {
  struct NewPage {};          // decide the page anew
  struct TakenPage {          // its record was taken from the store, otherwise than decided: fetch what it gave
    RecordNumber record;      // the record taken
  };
  struct LinksFromFile {      // its page file could not be written: its links come from what the file holds
    std::u16string address;   // the page's address (set by the rollback)
  };
  using Resume = std::variant<NewPage, TakenPage, LinksFromFile>;

  PageNumber page;            // the page given up and taken up again
  Resume resume;
};

class [[nodiscard]] Outcome {
 public:
  struct GoOn {};
  // Nothing more can be done now: the crawl waits for a transfer, a window event, or (when set)
  // `timeoutMs` to pass.
  struct Wait {
    int timeoutMs = -1;
  };
  // The run is over (every file closed, the window closed or a failure reported): the process
  // ends with `status`, 0 or 1 after a reported failure.
  struct End {
    int status = 0;
  };
  // A failure that is not the page's own (the network, the download folder) ends the run at the
  // effect met: its page, and every page whose take reached the files after it, wait for the next
  // start (CrawlEffects::endRequeuing); the user is told `message`.
  struct EndsHere {
    std::u16string message;
  };

  static Outcome goOn() { return Outcome(GoOn{}); }
  static Outcome wait(int timeoutMs = -1) { return Outcome(Wait{timeoutMs}); }
  static Outcome replan(Replan replan) { return Outcome(std::move(replan)); }
  static Outcome end(int status) { return Outcome(End{status}); }
  static Outcome endsHere(std::u16string message) { return Outcome(EndsHere{std::move(message)}); }

  bool goesOn() const { return std::holds_alternative<GoOn>(what_); }
  const Wait* waits() const { return std::get_if<Wait>(&what_); }
  Replan* replans() { return std::get_if<Replan>(&what_); }
  const End* ends() const { return std::get_if<End>(&what_); }
  const EndsHere* endsHere() const { return std::get_if<EndsHere>(&what_); }

 private:
  using What = std::variant<GoOn, Wait, Replan, End, EndsHere>;
  explicit Outcome(What what) : what_(std::move(what)) {}
  What what_;
};

}  // namespace harvalo
