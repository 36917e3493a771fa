// Addresses on the wire: what is encoded and what is left as the page wrote it, the server an
// address goes to, dot segments, and where a redirect leads.
#include "http_address.h"

#include <gtest/gtest.h>

namespace harvalo {
namespace {

TEST(HttpAddressTest, WireAddress) {
  struct Case {
    std::string address, wire;
  } cases[] = {
      {"http://a.jp/x?y=1&z=%41", "http://a.jp/x?y=1&z=%41"},  // already encoded: as it is
      {"http://a.jp/a b", "http://a.jp/a%20b"},
      {"http://a.jp/\x82\xA0", "http://a.jp/%82%A0"},          // a cp932 character
      {"http://a.jp/\t\x7F", "http://a.jp/%09%7F"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(wireAddress(c.address), c.wire) << c.address;
}

TEST(HttpAddressTest, TheServerOfAnAddress) {
  struct Case {
    std::string address, server;
  } cases[] = {
      {"http://H.Example/a", "h.example:80"},      {"https://h.example/a", "h.example:443"},
      {"http://h.example:8080", "h.example:8080"}, {"http://u:p@h.example:81/x", "h.example:81"},
      {"http://[::1]:8080/", "[::1]:8080"},          {"http://[::1]/", "[::1]:80"},
      {"http://127.0.0.1:5/a?b=c:d", "127.0.0.1:5"}, {"no address", ""}, {"http:///path", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(serverOf(c.address), c.server) << c.address;
}

TEST(HttpAddressTest, DotSegmentsAreResolvedInThePathOnly) {
  struct Case {
    std::string path, sent;
  } cases[] = {
      {"/gallery/../images/a.png", "/images/a.png"}, {"/a/./b/c", "/a/b/c"},   {"/a/b/..", "/a/"},
      {"/a/b/.", "/a/b/"},                             {"/../a", "/a"},           {"/a/../../b", "/b"},
      {"/a/..b/c.", "/a/..b/c."},                      {"/x?u=../y", "/x?u=../y"}, {"/", "/"},
      {"/a//b/../c", "/a//c"},
  };
  for (const Case& c : cases) EXPECT_EQ(withoutDotSegments(c.path), c.sent) << c.path;
}

// Redirects followed by a client itself (WinHTTP's) lead only to http and https.
TEST(HttpAddressTest, WhereARedirectLeads) {
  struct Case {
    std::string from, location, target;  // target empty: not followed
  } cases[] = {
      {"http://h.example:8080/a/b.html?x=1", "/c.html", "http://h.example:8080/c.html"},
      {"http://h.example:8080/a/b.html?x=1", "c.html", "http://h.example:8080/a/c.html"},
      {"http://h.example/a/b?u=/y/z", "c", "http://h.example/a/c"},           // the query's "/" is no folder
      {"http://h.example/a/b#f/g", "c", "http://h.example/a/c"},              // nor the fragment's
      {"http://h.example", "c", "http://h.example/c"},
      {"http://h.example?q", "c", "http://h.example/c"},
      {"https://s.example/a/", "//t.example/x", "https://t.example/x"},
      {"HTTP://h.example/a", "//t.example/x", "http://t.example/x"},
      {"http://h.example/a/", "https://s.example/y", "https://s.example/y"},
      {"http://h.example/a/", "HTTP://S.example/y", "HTTP://S.example/y"},
      {"http://h.example/a/b", "?p=2", "http://h.example/a/?p=2"},
      {"http://h.example/a/b", "", "http://h.example/a/"},
      {"http://h.example/a/b", "../c", "http://h.example/a/../c"},            // dots go when it is sent
      {"http://h.example/a/", "file:///etc/passwd", ""},
      {"http://h.example/a/", "ftp://h.example/x", ""},
      {"http://h.example/a/", "javascript:alert(1)", ""},
      {"http://h.example/a/", "c:/x", ""},
      {"http://h.example/a/", "a/b:c", "http://h.example/a/a/b:c"},         // a ":" after a "/" is no scheme
  };
  for (const Case& c : cases) EXPECT_EQ(redirectTarget(c.from, c.location), c.target) << c.from << " + " << c.location;
}

}  // namespace
}  // namespace harvalo
