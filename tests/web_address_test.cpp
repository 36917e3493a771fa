// Addresses formed as the URL Standard forms them from what a page wrote: the host in ASCII, the
// path in UTF-8, the query in the page's encoding, escapes kept as written; once a run they
// compare with their hex in capitals.
#include "web_address.h"

#include <gtest/gtest.h>

#include "cp932.h"
#include "link_resolution.h"

namespace harvalo {
namespace {

std::optional<std::string> formed(std::u16string_view base, std::u16string_view reference, TextEncoding encoding) {
  const std::optional<std::u16string> absolute = resolveLink(base, reference);
  if (!absolute) return std::nullopt;
  return formAddress(*absolute, encoding);
}

TEST(WebAddressTest, AddressesFromPages) {
  constexpr auto kUtf8 = TextEncoding::kUtf8, kSjis = TextEncoding::kShiftJis, kEuc = TextEncoding::kEucJp;
  const std::u16string page = u"http://h.example/blog/日記.html";
  struct Case {
    const char* what;
    std::u16string reference;
    TextEncoding encoding;
    std::optional<std::string> address;
  } cases[] = {
      {"a path in Japanese on a UTF-8 page", u"/p/紅葉.jpg", kUtf8, "http://h.example/p/%E7%B4%85%E8%91%89.jpg"},
      {"the same path on a Shift_JIS page is UTF-8 too", u"/p/紅葉.jpg", kSjis,
       "http://h.example/p/%E7%B4%85%E8%91%89.jpg"},
      {"relative to a page whose address is Japanese", u"写真 01.jpg", kUtf8,
       "http://h.example/blog/%E5%86%99%E7%9C%9F%2001.jpg"},
      {"half-width katakana", u"/ｶﾒﾗ.jpg", kUtf8, "http://h.example/%EF%BD%B6%EF%BE%92%EF%BE%97.jpg"},
      {"the query on a UTF-8 page", u"/s?q=猫&n=1", kUtf8, "http://h.example/s?q=%E7%8C%AB&n=1"},
      {"the query on a Shift_JIS page", u"/s?q=猫", kSjis, "http://h.example/s?q=%94L"},
      {"the query on an EUC-JP page", u"/s?q=猫", kEuc, "http://h.example/s?q=%C7%AD"},
      {"a character Shift_JIS cannot hold", u"/s?q=🌸&k=𠮷", kSjis,
       "http://h.example/s?q=%26%23127800%3B&k=%26%23134071%3B"},
      {"... in the path it is UTF-8", u"/🌸𠮷.jpg", kSjis, "http://h.example/%F0%9F%8C%B8%F0%A0%AE%B7.jpg"},
      {"spaces", u"/a b.jpg?x=c d", kUtf8, "http://h.example/a%20b.jpg?x=c%20d"},
      {"escapes the page wrote stay as written", u"/%e7%8c%ab02.jpg?q=%E7%8C%AB", kSjis,
       "http://h.example/%e7%8c%ab02.jpg?q=%E7%8C%AB"},
      {"a % that starts no escape stays", u"/100%.jpg", kUtf8, "http://h.example/100%.jpg"},
      {"what the path set holds", u"/a\"<>`{}.jpg", kUtf8, "http://h.example/a%22%3C%3E%60%7B%7D.jpg"},
      {"... and the query set", u"/q?a='\"<>`", kUtf8, "http://h.example/q?a=%27%22%3C%3E`"},
      {"a Japanese host", u"http://写真.example.jp/a.jpg", kUtf8, "http://xn--g7qs82g.example.jp/a.jpg"},
      {"a host with ß", u"https://faß.de/", kUtf8, "https://xn--fa-hia.de/"},
      {"a host percent-encoded", u"http://%E5%86%99%E7%9C%9F.example.jp/", kUtf8, "http://xn--g7qs82g.example.jp/"},
      {"an IPv4 address in hexadecimal", u"http://0x7f.1:8080/x", kUtf8, "http://127.0.0.1:8080/x"},
      {"a host no address may hold", u"http://a<b.example/", kUtf8, std::nullopt},
      {"a host of a number past IPv4", u"http://1.2.3.256/", kUtf8, std::nullopt},
      {"a port past its range", u"http://h.example:99999/", kUtf8, std::nullopt},
      {"user information", u"http://ユーザー:pw@h.example/", kUtf8,
       "http://%E3%83%A6%E3%83%BC%E3%82%B6%E3%83%BC:pw@h.example/"},
  };
  for (const Case& c : cases) EXPECT_EQ(formed(page, c.reference, c.encoding), c.address) << c.what;
}

TEST(WebAddressTest, AddressesFromTheStoreAndTheBox) {
  struct Case {
    std::u16string address;
    std::optional<std::string> formed;
  } cases[] = {
      // A record filed by a crawl without today's web holds what the page wrote, cp932 characters
      // and all: it is asked for as a browser would ask for it.
      {u"http://h.example/写真/猫.jpg?q=猫", "http://h.example/%E5%86%99%E7%9C%9F/%E7%8C%AB.jpg?q=%E7%8C%AB"},
      {u"http://h.example/%E7%8C%AB.jpg", "http://h.example/%E7%8C%AB.jpg"},  // an ASCII form stays itself
      {u"HTTP://H.Example/a b", "http://h.example/a%20b"},
      {u"http://h.example/dir/ttp://x.example/", "http://h.example/dir/ttp://x.example/"},
      {u"mailto:a@b.example", std::nullopt},
      {u"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(formGivenAddress(c.address), c.formed) << toUtf8(c.address);
}

TEST(WebAddressTest, OnceARunEscapesCompareInCapitals) {
  const std::string written = *formed(u"http://h.example/", u"/%e7%8c%ab.jpg", TextEncoding::kUtf8);
  const std::string plain = *formed(u"http://h.example/", u"/猫.jpg", TextEncoding::kUtf8);
  EXPECT_NE(written, plain);  // asked for as written
  EXPECT_EQ(comparedForm(written), comparedForm(plain));
  EXPECT_EQ(comparedForm("/a%2fb%zz%c"), "/a%2Fb%zz%c");
}

// A kept file is marked with the address it was asked for, never with a user name, a password or a
// fragment; its query may hold a token the user needs, and stays.
TEST(WebAddressTest, AKeptFileIsMarkedWithoutUserNameOrFragment) {
  const struct {
    const char* asked;
    const char* marked;
  } cases[] = {
      {"http://h.example/a.jpg", "http://h.example/a.jpg"},
      {"https://user:secret@h.example:8443/a.jpg?t=abc", "https://h.example:8443/a.jpg?t=abc"},
      {"http://user@h.example/a.jpg#part", "http://h.example/a.jpg"},
      {"http://a@b:c@h.example/x@y.jpg", "http://h.example/x@y.jpg"},  // the authority's last "@"; the path's stays
      {"http://h.example/p.html?q=@x#f@g", "http://h.example/p.html?q=@x"},
      {"http://u:p@h.example", "http://h.example"},
      // cp932 bytes asked as they are: those outside ASCII escaped (the second byte 0x5E is "^")
      {"http://h.example/\x8e\xca\x90\x5e.jpg", "http://h.example/%8E%CA%90^.jpg"},
      {"http://h.example/a b.jpg", "http://h.example/a%20b.jpg"},
      {"http://h.example/%E7%8C%AB.jpg", "http://h.example/%E7%8C%AB.jpg"},  // escapes kept as asked
  };
  for (const auto& c : cases) EXPECT_EQ(markedAddress(c.asked), c.marked) << c.asked;
}

TEST(WebAddressTest, PercentDecoding) {
  EXPECT_EQ(percentDecoded("%E7%8C%AB%2fx%2%zz%"), "\xE7\x8C\xAB/x%2%zz%");
}

}  // namespace
}  // namespace harvalo
