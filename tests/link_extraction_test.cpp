// Link extraction: the worked examples of the text rules, one table row each, with the quirks
// that are the crawler's behaviour (the character after "=" skipped, a leading "/" appended to the
// base, "pref=" matching, cuts after ".htm", recovered embedded addresses, plain and secure).
#include "link_extraction.h"

#include <gtest/gtest.h>

#include "cp932.h"
#include "scripted_platform.h"

namespace harvalo {
namespace {

// Pages go in as raw bytes with the address they came from, and come out as a list of absolute
// links to compare with the expected one. Every call uses a new platform and a new PageLinks, so
// links and yields never carry over between cases. Only the first links.count entries are results,
// which is why the list is cut there. The yield count is copied out only when a caller asks for
// it.
std::vector<std::u16string> extract(const std::string& page, const std::u16string& currentUrl, long* yields = nullptr) {
  ScriptedPlatform platform;
  PageLinks links;
  extractLinks(page, currentUrl, links, platform);
  if (yields) *yields = platform.yields;
  return std::vector<std::u16string>(links.entries.begin(), links.entries.begin() + static_cast<long>(links.count));
}

// The expected links stand in page order. An empty string is an entry too: a fragment, an empty
// value or a mail address still takes a place in the list.
struct Case {
  const char* name;
  std::string page;
  std::u16string currentUrl;
  std::vector<std::u16string> links;
};

// P has no final slash here, so each row spells out the page's whole path. That path decides how a
// relative link is joined: photo.html gives /dir/photo.html from /dir/index.htm, /dir/ and /dir
// alike.
TEST(LinkExtractionTest, Rules) {
  const std::u16string P = u"http://h.example";
  // Two rows show the skipped character at work. In href=page.html the "p" is lost, leaving
  // /d/age.html, while in a quoted value only the quote goes. The search also goes on inside a
  // link already found: x.cgi?ref=y.html gives the whole link first, then a second one from its
  // inner "ref=", where "y" is skipped and .html remains.
  const Case cases[] = {
      {"quoted relative on an .htm page", "<a href=\"photo.html\">x</a>\r\n", P + u"/dir/index.htm", {P + u"/dir/photo.html"}},
      {"quoted relative on a folder page", "<a href=\"photo.html\">x</a>\r\n", P + u"/dir/", {P + u"/dir/photo.html"}},
      {"quoted relative on a folder without /", "<a href=\"photo.html\">x</a>\r\n", P + u"/dir", {P + u"/dir/photo.html"}},
      {"leading / on a folder page (rule b)", "<a href=\"/x.html\">\r\n", P + u"/dir/", {P + u"/dir/x.html"}},
      {"leading / on an .html page (rule c)", "<a href=\"/x.html\">\r\n", P + u"/dir/index.html", {P + u"/dir/x.html"}},
      {"leading / on a script page", "<a href='/img/a.jpg'>\r\n", P + u"/dir/list.php?p=1", {P + u"/dir/list.php?p=1/img/a.jpg"}},
      {"unquoted relative loses its first character", "<a href=page.html>\r\n", P + u"/d/i.htm", {P + u"/d/age.html"}},
      {"unquoted absolute comes back", "<a href=http://other.example/x.html>\r\n", P + u"/d/i.htm", {u"http://other.example/x.html"}},
      {"unquoted absolute on a folder page", "<A HREF=http://o.example/>\r\n", P + u"/d/", {u"http://o.example/"}},
      {"fragment, empty value, mail", "<a href=\"#top\"><a href=\"\"><a href=\"mailto:a@b.jp\">\r\n", P + u"/", {u"", u"", u""}},
      {"mail prefix on a relative link", "<a href=\"mailbox.html\">\r\n", P + u"/", {u""}},
      {"query after the page suffix", "<a href=\"list.html?page=2\">\r\n", P + u"/", {P + u"/list.html"}},
      {"fragment after the page suffix", "<a href=\"a.html#x\">\r\n", P + u"/", {P + u"/a.html"}},
      {".htm anywhere, also in the host", "<a href=\"http://a.htmlsite.example/b/c.php\">\r\n", P + u"/", {u"http://a.html"}},
      {"pref= and REF= count, Ref= does not", "pref=\"a.jpg\" REF=\"b.jpg\" Ref=\"c.jpg\" href =\"d.jpg\"\r\n", P + u"/", {P + u"/a.jpg", P + u"/b.jpg"}},
      {"occurrences inside an earlier link", "<a href=\"x.cgi?ref=y.html\">\r\n", P + u"/", {P + u"/x.cgi?ref=y.html", P + u"/.html"}},
      {"ref= among the last five characters", "href=\"a\r\nabc ref=x\r\n", P + u"/", {P + u"/a"}},
      {"a link ends at the end of its line", "<a href=\"long\r\nname.html\">\r\n", P + u"/", {P + u"/long"}},
      {"line feeds only: one line", "<a href=\"a.html\">\n<a href=\"b.html\">\n", P + u"/", {P + u"/a.html", P + u"/b.html"}},
      {"a line feed inside a link stays", "<a href=\"a\nb.html\">\r\n", P + u"/", {P + u"/a\nb.html"}},
      {"embedded jump address", "<a href=\"/jump.cgi?url=http://t.example/p.html\">\r\n", P + u"/", {u"http://t.example/p.html"}},
      {"embedded &www.", "<a href=\"go.php?x=1&www.t.example/a\">\r\n", P + u"/", {u"http://www.t.example/a"}},
      {"ending characters", "<a href=\"a\\b\"><a href=\"c;d\"><a href=\"e(f\"><a href=\"g h\"><a href=\"i>j\"><a href=\"k'l\">\r\n",
       P + u"/", {P + u"/a", P + u"/c", P + u"/e", P + u"/g", P + u"/i", P + u"/k"}},
      {"single quotes", "<a href='s.html'>\r\n", P + u"/", {P + u"/s.html"}},
      {"HTTP in capitals is relative", "<a href=\"HTTP://X.EXAMPLE/\">\r\n", P + u"/d/", {P + u"/d/HTTP://X.EXAMPLE/"}},
      {"secure links are absolute", "<a href=\"https://s.example/a.jpg\">\r\n", P + u"/d/", {u"https://s.example/a.jpg"}},
      {"unquoted secure absolute comes back", "<a href=https://b.example/x.jpg>\r\n", P + u"/dir/i.htm", {u"https://b.example/x.jpg"}},
      {"unquoted secure on a folder page", "<A HREF=https://o.example/>\r\n", P + u"/d/", {u"https://o.example/"}},
      {"secure jump address", "<a href=\"/jump.asp?url=https://t.example/p.html\">\r\n", P + u"/", {u"https://t.example/p.html"}},
      {"the last embedded address wins, plain or secure", "<a href=\"https://a.example/r?u=http://b.example/x.jpg\">\r\n"
       "<a href=\"http://a.example/r?u=https://b.example/y.jpg\">\r\n", P + u"/", {u"http://b.example/x.jpg", u"https://b.example/y.jpg"}},
      {"relative links on a secure page", "<a href=\"a.jpg\"><a href=\"/b.jpg\">\r\n", u"https://s.example/d/i.html",
       {u"https://s.example/d/a.jpg", u"https://s.example/d/b.jpg"}},
      {"HTTPS in capitals is relative", "<a href=HTTPS://X.EXAMPLE/>\r\n", P + u"/d/", {P + u"/d/TTPS://X.EXAMPLE/"}},
      {"no links", "<p>nothing here</p>\r\n\r\n", P + u"/", {}},
      {"parent segments stay", "<a href=\"../up.html\">\r\n", P + u"/d/e.html", {P + u"/d/../up.html"}},
      {"a page without a last /", "<a href=\"x.html\">\r\n", u"i.htm", {u"/x.html"}},
  };
  // Whole lists are compared, so a missing, extra or reordered link fails the row. A failed row
  // does not stop the later ones, and its name tells which it was.
  for (const Case& c : cases) EXPECT_EQ(extract(c.page, c.currentUrl), c.links) << c.name;
}

// The limit of 180 applies to the link's own value, before it is joined to the base: the 17
// characters of P and 180 letters make an address of 197.
TEST(LinkExtractionTest, LengthLimit) {
  const std::u16string P = u"http://h.example/";
  std::string value(200, 'v');
  auto links = extract("href=\"" + value + "\r\n", P);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0], P + std::u16string(180, u'v'));
  // The quote is removed before the cut: exactly 180 characters of the value stay.
  links = extract("href=\"\"" + value + "\r\n", P);
  // Two quotes stand before the letters here, and neither uses up one of the 180 places.
  EXPECT_EQ(links[0], P + std::u16string(180, u'v'));
  // An ending character after the 180th is never reached.
  links = extract("href=\"" + std::string(180, 'w') + "\" more\r\n", P);
  // This is the exact boundary: a value of 180 characters is kept whole, with its closing quote
  // just outside the limit.
  EXPECT_EQ(links[0], P + std::u16string(180, u'w'));
}

// The second byte of 表 in cp932 is 0x5C, the code of a backslash, and a backslash ends a link.
// Looking for ending characters byte by byte would cut this link inside its first character.
TEST(LinkExtractionTest, Cp932Pages) {
  // A cp932 page: the link keeps its Japanese characters; a trail byte 0x5C is no backslash.
  std::string page = "<a href=\"" + toCp932(u"表示/写真.jpg") + "\">" + toCp932(u"写真") + "</a>\r\n";
  EXPECT_EQ(extract(page, u"http://h.example/"), std::vector<std::u16string>{u"http://h.example/表示/写真.jpg"});
}

// The page holds 50 links more than the limit. Numbering starts at 0, so p9999 is the
// ten-thousandth link, and finding it last shows that the first ones are kept and the surplus is
// dropped.
TEST(LinkExtractionTest, TenThousandLinksAtMost) {
  std::string page;
  for (int i = 0; i < 10050; ++i) page += "<a href=\"p" + std::to_string(i) + ".html\">\r\n";
  auto links = extract(page, u"http://h.example/");
  // The count must hold before back() is called, since that is undefined on an empty list.
  ASSERT_EQ(links.size(), 10000u);
  EXPECT_EQ(links.back(), u"http://h.example/p9999.html");
}

TEST(LinkExtractionTest, YieldsThroughoutAPage) {
  std::string page;
  for (int i = 0; i < 100; ++i) page += std::string(500, 'x') + "<a href=\"p.html\">\r\n";
  long yields = 0;
  extract(page, u"http://h.example/", &yields);
  // The filler is 100 times 500 characters, so the bound is 195 yields for the text (50000 / 256,
  // rounded down) plus 3 for each of the 100 links, 495 in all. It is a lower limit, so yielding
  // more often passes.
  EXPECT_GE(yields, 50000 / 256 + 3 * 100);  // through the text, and between links
}

TEST(LinkExtractionTest, BaseAddress) {
  EXPECT_EQ(baseAddressOf(u"http://h/d/i.htm"), u"http://h/d");
  EXPECT_EQ(baseAddressOf(u"http://h/d/i.html"), u"http://h/d");
  EXPECT_EQ(baseAddressOf(u"http://h/d/"), u"http://h/d/");
  EXPECT_EQ(baseAddressOf(u"http://h/d/x.php?a=b.html"), u"http://h/d");
  EXPECT_EQ(baseAddressOf(u"http://h/d/x.php?a=b/c.htm"), u"http://h/d/x.php?a=b");
  EXPECT_EQ(baseAddressOf(u"http://h/d/list.cgi"), u"http://h/d/list.cgi");
}

}  // namespace
}  // namespace harvalo
