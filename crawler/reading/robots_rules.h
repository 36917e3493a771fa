// A server's robots.txt, read as RFC 9309 says, for the crawl of today's web: the group of rules
// for the agent "Harvalo" (its name in any case), else the group for "*", several groups for one
// agent taken together; Allow and Disallow matched against the path and query of an address by
// the longest pattern, an Allow winning over a Disallow of the same length; "*" any run of
// characters and "$" the end in a pattern; percent-encoding compared in one form (an unreserved
// character decoded, other bytes and hex digits in capitals encoded). A file with a byte-order
// mark, CR, LF or CR LF line ends, comments and unknown lines is read; only its first 500 KiB.
// "/robots.txt" itself is always allowed. Crawl-delay of the group chosen, a number of seconds,
// is kept too (no standard, but what the sites that set it ask for).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harvalo {

class RobotsRules {
 public:
  // What a server's answer to /robots.txt means: its body with a 2xx status; everything allowed
  // for a 4xx; nothing allowed for a 5xx or when it could not be fetched (`status` 0).
  static RobotsRules fromAnswer(long status, std::string_view body, std::string_view agent);
  static RobotsRules allowingAll() { return RobotsRules(); }
  static RobotsRules allowingNothing();

  // Whether the path and query of an address (from its first "/" after the host: "/a/b.html?x=1")
  // may be fetched.
  bool allows(std::string_view pathAndQuery) const;
  // The group's Crawl-delay in seconds, when it gives one.
  std::optional<double> crawlDelay() const { return crawlDelay_; }

  static constexpr size_t kMostBytes = 500 * 1024;

 private:
  struct Rule {
    std::string pattern;  // in the one percent-encoded form
    bool allow = false;
  };
  std::vector<Rule> rules_;
  bool nothing_ = false;
  std::optional<double> crawlDelay_;
};

// A path or pattern in the one form it is compared in: %XX of an unreserved character (letters,
// digits, "-", ".", "_", "~") decoded, other escapes with capital hex digits, bytes outside ASCII
// and a "%" that starts no escape encoded.
std::string robotsForm(std::string_view path);

}  // namespace harvalo
