// robots.txt as RFC 9309 reads it: groups and the agent's name in any case, the longest match, an
// Allow against a Disallow as long, "*" and "$", percent-encoding, a byte-order mark, line ends,
// an empty file, what a 404, a 500 or no answer means, a body past the limit, and Crawl-delay.
#include "robots_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace harvalo {
namespace {

struct Case {
  std::string path;
  bool allowed;
};

void expectRules(const RobotsRules& rules, const std::vector<Case>& cases, const char* what) {
  for (const Case& c : cases) EXPECT_EQ(rules.allows(c.path), c.allowed) << what << ": " << c.path;
}

RobotsRules read(const std::string& body) { return RobotsRules::fromAnswer(200, body, "Harvalo"); }

TEST(RobotsRulesTest, TheGroupForTheAgentElseTheOneForEveryAgent) {
  const std::string groups =
      "User-agent: *\nDisallow: /private/\n\n"
      "User-agent: OtherBot\nDisallow: /\n\n"
      "user-agent: HARVALO\nuser-agent: friend\nDisallow: /harvalo-only/\nCrawl-delay: 2\n"
      "User-agent: harvalo/1.0\nDisallow: /also/\n";  // a second group for the agent: taken together
  expectRules(read(groups), {{"/", true}, {"/private/x.html", true}, {"/harvalo-only/a", false}, {"/also/b", false}},
              "its own groups");
  EXPECT_EQ(read(groups).crawlDelay(), 2.0);
  expectRules(read("User-agent: *\nDisallow: /private/\nUser-agent: OtherBot\nDisallow: /\n"),
              {{"/private/x.html", false}, {"/public.html", true}}, "every agent's group");
  expectRules(read("User-agent: OtherBot\nDisallow: /\n"), {{"/anything", true}}, "no group of ours: all allowed");
  expectRules(read("Disallow: /before-any-agent/\nUser-agent: *\nAllow: /\n"), {{"/before-any-agent/x", true}},
              "a rule before any agent");
  // Agents on consecutive lines share one group; a rule line ends the list.
  expectRules(read("User-agent: a\nUser-agent: harvalo\nDisallow: /shared/\nUser-agent: b\nDisallow: /b/\n"),
              {{"/shared/x", false}, {"/b/x", true}}, "consecutive agents");
}

TEST(RobotsRulesTest, TheLongestPatternDecidesAndAnAllowAsLongWins) {
  const RobotsRules rules = read(
      "User-agent: *\n"
      "Disallow: /folder/\nAllow: /folder/open/\n"
      "Disallow: /tie\nAllow: /tie\n"
      "Disallow: /*.gif$\nDisallow: /q?*session=\n"
      "Allow: /end$\nDisallow: /end\n"
      "Disallow: /p%41th/\nDisallow: /%e5%86%99/\nDisallow: /100%/\n"
      "Disallow:\n");
  expectRules(rules, {
                         {"/folder/", false},
                         {"/folder/x.html", false},
                         {"/folder/open/y.html", true},
                         {"/tie.html", true},
                         {"/pic.gif", false},
                         {"/pic.gif?x=1", true},  // "$": the end
                         {"/a/b/c.gif", false},
                         {"/q?a=1&session=2", false},
                         {"/q?a=1", true},
                         {"/end", true},
                         {"/end/more", false},
                         {"/pAth/x", false},         // %41 is "A": compared decoded
                         {"/p%41th/x", false},
                         {"/写/x", false},          // UTF-8 bytes: compared encoded
                         {"/%E5%86%99/y", false},
                         {"/100%25/x", false},      // a "%" that starts no escape is "%25"
                         {"/100%/x", false},
                         {"/100%2/x", true},
                         {"/robots.txt", true},
                         {"/other.html", true},
                         {"", true},
                     },
              "rules");
}

TEST(RobotsRulesTest, FilesAsTheyComeAndAnswersThatAreNoFile) {
  const char* bodies[] = {
      "\xEF\xBB\xBFUser-agent: *\nDisallow: /x/\n",          // a byte-order mark
      "User-agent: *\r\nDisallow: /x/\r\n",                  // CR LF
      "User-agent: *\rDisallow: /x/\r",                      // CR
      "# comment\nUser-agent: * # all\n  Disallow :  /x/  # why\nSitemap: /s.xml\nunknown line\n",
  };
  for (const char* body : bodies) expectRules(read(body), {{"/x/a", false}, {"/y", true}}, body);
  expectRules(read(""), {{"/x", true}}, "an empty file");
  expectRules(RobotsRules::fromAnswer(404, "User-agent: *\nDisallow: /\n", "Harvalo"), {{"/x", true}}, "a 404");
  expectRules(RobotsRules::fromAnswer(403, "", "Harvalo"), {{"/x", true}}, "a 403");
  expectRules(RobotsRules::fromAnswer(500, "", "Harvalo"), {{"/x", false}, {"/robots.txt", true}}, "a 500");
  expectRules(RobotsRules::fromAnswer(503, "", "Harvalo"), {{"/", false}}, "a 503");
  expectRules(RobotsRules::fromAnswer(0, "", "Harvalo"), {{"/", false}}, "no answer");
  // Only the first 500 KiB are read: a rule past them is none.
  std::string big = "User-agent: *\nDisallow: /early/\n";
  big += std::string(RobotsRules::kMostBytes, '#') + "\nDisallow: /late/\n";
  expectRules(read(big), {{"/early/x", false}, {"/late/x", true}}, "a body past the limit");
}

TEST(RobotsRulesTest, CrawlDelay) {
  EXPECT_EQ(read("User-agent: *\nCrawl-delay: 1\n").crawlDelay(), 1.0);
  EXPECT_EQ(read("User-agent: *\nCrawl-delay: 0.5\n").crawlDelay(), 0.5);
  EXPECT_FALSE(read("User-agent: *\nCrawl-delay: soon\n").crawlDelay().has_value());
  EXPECT_FALSE(read("User-agent: *\nDisallow: /x\n").crawlDelay().has_value());
  EXPECT_FALSE(read("User-agent: other\nCrawl-delay: 9\n").crawlDelay().has_value());
}

}  // namespace
}  // namespace harvalo
