// The stylesheets of a run, for the crawl of today's web. A stylesheet a page names (a <link
// rel=stylesheet>, an @import) is fetched once in a run, never filed in the store, at the turn of
// the first page that names it, before any picture of that page is named; what it draws (its
// pictures and its imports, its addresses joined against its own address after redirects,
// todays_links.h) is kept, so that every page that names it finds its pictures at the
// stylesheet's place, whichever page fetched it and in whatever order the answers came: the files
// are those of one transfer at a time.
//  - A stylesheet is read from an answer of status 200-299, at most kMostBytes of it (decoded); any
//    other answer, or a failed transfer, draws nothing. Imports are followed kDeepestImport deep; a
//    stylesheet that imports itself draws once.
//  - What the most recently used kMostKept stylesheets draw is kept; one forgotten is not fetched
//    again, and draws nothing: its pictures were all named in the run already.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "crawl_ids.h"
#include "page_links.h"
#include "settings_file.h"
#include "text_encoding.h"

namespace harvalo {

class EventPump;
class TransferScheduler;

class Stylesheets {
 public:
  static constexpr size_t kMostBytes = size_t{2} << 20;
  static constexpr int kDeepestImport = 8;
  static constexpr size_t kMostKept = 2048;

  Stylesheets(TransferScheduler& transfers, EventPump& events) : transfers_(transfers), events_(events) {}

  void setMediaOption(MediaOption mediaOption) { mediaOption_ = mediaOption; }

  // Asks for each stylesheet that `links` name, and each that those import, that the run has not
  // fetched yet (read in `pageEncoding` when it says none of its own); true once every one is known.
  bool known(const std::vector<EmbeddedLink>& links, TextEncoding pageEncoding);
  // `links` with each stylesheet in place of what it draws.
  std::vector<EmbeddedLink> expanded(const std::vector<EmbeddedLink>& links);

 private:
  struct Sheet {
    enum class State { kAsked, kArrived, kKnown } state = State::kAsked;
    TextEncoding environment = TextEncoding::kUtf8;  // the encoding of the page that named it
    RequestId request;
    std::shared_ptr<std::string> body;  // as it comes
    std::string contentType;
    std::u16string address;             // its own, after redirects
    bool drawn = false;                 // its answer was a stylesheet
    std::vector<EmbeddedLink> draws;    // once known
    uint64_t used = 0;
  };
  // Whether the stylesheet `key` (and what it imports) is known, asking for what is not.
  bool knownSheet(const std::u16string& address, TextEncoding environment, int depth);
  void ask(const std::u16string& key, const std::u16string& address, TextEncoding environment);
  void expand(const std::vector<EmbeddedLink>& links, std::vector<EmbeddedLink>& out, std::set<std::u16string>& within,
              int depth);
  void forgetTheLeastUsed();

  TransferScheduler& transfers_;
  EventPump& events_;
  MediaOption mediaOption_ = kKeepAll;
  std::map<std::u16string, Sheet> sheets_;  // by address as compared once a run
  std::set<std::u16string> forgotten_;      // fetched, and what they draw forgotten
  uint64_t uses_ = 0;
};

}  // namespace harvalo
