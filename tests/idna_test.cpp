// Host names written in a page's own letters, in the ASCII form they are asked under: the same on
// Linux (libidn2) and Windows (IdnToAscii, with ß and ς kept as UTS #46 non-transitional keeps them).
#include "idna.h"

#include <gtest/gtest.h>

namespace harvalo {
namespace {

TEST(IdnaTest, HostNamesAsBrowsersAskForThem) {
  struct Case {
    std::u16string domain;
    std::optional<std::string> ascii;
  } cases[] = {
      {u"写真.example.jp", "xn--g7qs82g.example.jp"},
      {u"写真.Example.JP", "xn--g7qs82g.example.jp"},
      {u"日本語。ｊｐ", "xn--wgv71a119e.jp"},  // the ideographic full stop is a dot, full-width letters ASCII
      {u"ＥＸＡＭＰＬＥ.jp", "example.jp"},
      {u"ｶﾀｶﾅ.jp", "xn--lcka3d1b.jp"},          // half-width katakana are full-width ones
      {u"Bücher.example", "xn--bcher-kva.example"},
      {u"faß.de", "xn--fa-hia.de"},              // ß is a letter of its own, not "ss"
      {u"FAß.de", "xn--fa-hia.de"},
      {u"σοφός.gr", "xn--0xagbn4a.gr"},          // so is the final sigma
      {u"ΣΟΦΟΣ.gr", "xn--0xaakcn.gr"},
      {u"x.中国", "x.xn--fiqs8s"},
      {u"plain.example", "plain.example"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(domainToAscii(c.domain), c.ascii) << std::string(c.domain.begin(), c.domain.end());
  }
}

}  // namespace
}  // namespace harvalo
