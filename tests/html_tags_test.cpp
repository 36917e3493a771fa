// Tags and attributes read as a browser reads them: quotes, unquoted values, names in any case,
// character references, comments, raw text, tags the page ends inside, and a value over two lines.
#include "html_tags.h"

#include <gtest/gtest.h>

#include "cp932.h"
#include "scripted_platform.h"

namespace harvalo {
namespace {

// The tags of `page` written one a line: "<name a=[value] b=[value]>" or "</name>".
std::string tagsOf(std::u16string_view page) {
  ScriptedPlatform events;
  std::u16string out;
  readTags(
      page,
      [&out](const HtmlTag& t) {
        out += t.end ? u"</" : u"<";
        out += t.name;
        for (const HtmlAttribute& a : t.attributes) out += u" " + a.name + u"=[" + a.value + u"]";
        if (!t.text.empty()) out += u" text=[" + t.text + u"]";
        out += u">\n";
      },
      events);
  return toUtf8(out);
}

TEST(HtmlTagsTest, TagsAndAttributes) {
  struct Case {
    std::u16string page;
    std::string tags;
  } cases[] = {
      {u"<a href=\"a.html\">A</a>", "<a href=[a.html]>\n</a>\n"},
      {u"<a href='b.html'>", "<a href=[b.html]>\n"},
      {u"<a href=/about>", "<a href=[/about]>\n"},  // an unquoted value keeps its first character
      {u"<a href=http://x/ class=y>", "<a href=[http://x/] class=[y]>\n"},
      {u"<A HREF=\"C.html\" Data-Src='Z'>", "<a href=[C.html] data-src=[Z]>\n"},
      {u"<img\tsrc = \"a.jpg\"\nalt=x/>", "<img src=[a.jpg] alt=[x/]>\n"},
      {u"<img src=\"a.jpg\" src=\"b.jpg\">", "<img src=[a.jpg]>\n"},  // the first of one name
      {u"<img src=a.jpg/>", "<img src=[a.jpg/]>\n"},
      {u"<img src=\"a.jpg\"/>", "<img src=[a.jpg]>\n"},
      {u"<input disabled value=>", "<input disabled=[] value=[]>\n"},
      {u"<a href=\"x\"class=\"y\">", "<a href=[x] class=[y]>\n"},
      {u"<a =x href=y>", "<a =x=[] href=[y]>\n"},
      {u"<p>pref=\"no.html\" and ref=x</p>", "<p>\n</p>\n"},  // text is no attribute
      {u"<a href=\"two\r\nlines.html\">", "<a href=[two\nlines.html]>\n"},
      {u"<!-- <a href=\"c.html\"> --><a href=d.html>", "<a href=[d.html]>\n"},
      {u"<!----><!---><!DOCTYPE html><?xml x?><a href=e>", "<a href=[e]>\n"},
      {u"<!-- a --!><b>", "<b>\n"},
      // A script's and a style's text comes with its start tag, as it stands.
      {u"<script>var s = '<a href=\"f.html\">';</script><a href=g>",
       "<script text=[var s = '<a href=\"f.html\">';]>\n</script>\n<a href=[g]>\n"},
      {u"<STYLE>a[href=\"x\"]{} &amp;</Style ><i>", "<style text=[a[href=\"x\"]{} &amp;]>\n</style>\n<i>\n"},
      {u"<title><a href=t></title>", "<title>\n</title>\n"},
      {u"<noscript><img src=\"real.jpg\"></noscript>", "<noscript>\n<img src=[real.jpg]>\n</noscript>\n"},
      {u"<script>never closed <a href=h>", "<script text=[never closed <a href=h>]>\n"},
      {u"a < b and c <3 <a href=i>", "<a href=[i]>\n"},
      {u"</>x</ a><a href=j>", "<a href=[j]>\n"},
      {u"<a href=\"k.html", ""},  // the page ends inside the tag
      {u"<a href=k", ""},
      {u"<img src=\"a.jpg?x=1&amp;y=2\">", "<img src=[a.jpg?x=1&y=2]>\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(tagsOf(c.page), c.tags) << toUtf8(c.page);
}

TEST(HtmlTagsTest, CharacterReferences) {
  struct Case {
    std::u16string value;
    std::u16string decoded;
  } cases[] = {
      {u"a?x=1&amp;y=2", u"a?x=1&y=2"},
      {u"&lt;&gt;&quot;&apos;&#39;&#x27;&#X27;", u"<>\"''''"},
      {u"&amp", u"&"},               // a legacy name without ";"
      {u"?a=1&copy=2", u"?a=1&copy=2"},  // a legacy name followed by "=": not decoded
      {u"?a=1&copyx", u"?a=1&copyx"},    // ... or by a letter
      {u"&copy;x", u"\u00A9x"},
      {u"&notit;", u"&notit;"},      // "not" matches, but a letter follows it in an attribute
      {u"&notin;", u"\u2209"},
      {u"&unknown;", u"&unknown;"},
      {u"& &# &#x &#;", u"& &# &#x &#;"},
      {u"&#0;&#x110000;&#xD800;", u"\uFFFD\uFFFD\uFFFD"},
      {u"&#128;&#x9F;", u"\u20AC\u0178"},  // windows-1252 where the numbers are C1 controls
      {u"&#x1F600;&#128512", u"\U0001F600\U0001F600"},
      {u"&Afr;&NewLine;&Tab;", u"\U0001D504\n\t"},
      {u"&AMP;&AMP", u"&&"},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeCharacterReferences(c.value), c.decoded) << toUtf8(c.value);
}

}  // namespace
}  // namespace harvalo
