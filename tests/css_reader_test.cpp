// The pictures a stylesheet draws, read by CSS Syntax: url() in its forms, escapes and comments,
// only the properties that draw pictures, image-set() with its resolutions, @import and the rules
// inside at-rules and other rules; and a stylesheet's encoding.
#include "css_reader.h"

#include <gtest/gtest.h>

#include "cp932.h"
#include "scripted_platform.h"

namespace harvalo {
namespace {

// The items as text: "a.jpg", "a.png 1 | b.png 2" for an image-set, "@x.css" for an import.
std::vector<std::string> shown(const std::vector<CssItem>& items) {
  std::vector<std::string> out;
  for (const CssItem& item : items) {
    if (const auto* import = std::get_if<CssImport>(&item)) {
      out.push_back("@" + toUtf8(import->url));
      continue;
    }
    const CssImage& image = std::get<CssImage>(item);
    std::string text;
    for (const CssImageOption& option : image.options) {
      if (!text.empty()) text += " | ";
      text += toUtf8(option.url);
      if (image.imageSet) {
        char resolution[32];
        std::snprintf(resolution, sizeof resolution, " %g", option.resolution);
        text += resolution;
      }
    }
    out.push_back(text);
  }
  return out;
}

std::vector<std::string> stylesheet(const std::u16string& css) {
  ScriptedPlatform events;
  return shown(readStylesheet(css, events));
}

using List = std::vector<std::string>;

TEST(CssReaderTest, Stylesheets) {
  struct Case {
    const char* what;
    std::u16string css;
    List items;
  } cases[] = {
      {"url() unquoted", u"a { background: url(a.jpg) }", {"a.jpg"}},
      {"url() in quotes", u"a{background-image:url(\"b c.jpg\")} b{background-image:url( 'd.jpg' )}", {"b c.jpg", "d.jpg"}},
      {"escapes", u"a{background:url(e\\(1\\).jpg)} b{background:url(\"f\\\"g.jpg\")} c{background:url(\\31 23.jpg)}",
       {"e(1).jpg", "f\"g.jpg", "123.jpg"}},
      {"a string continued on the next line", u"a{background:url(\"long\\\nname.jpg\")}", {"longname.jpg"}},
      {"comments", u"/* a{background:url(no.jpg)} */ a{background:/*x*/url(yes.jpg)}", {"yes.jpg"}},
      {"several backgrounds", u"a{background: url(a.png) no-repeat, url(b.png), linear-gradient(red, blue)}",
       {"a.png", "b.png"}},
      {"the properties that draw pictures",
       u"a{border-image:url(b1.png) 30;border-image-source:url(b2.png);list-style:square url(l.png) inside;"
       u"list-style-image:url(l2.png);content:url(c.png)}",
       {"b1.png", "b2.png", "l.png", "l2.png", "c.png"}},
      {"fonts and masks never",
       u"@font-face{font-family:x;src:url(f.woff2) format('woff2')} a{mask-image:url(m.png);-webkit-mask:url(m2.png);"
       u"cursor:url(c.cur),auto;color:red}",
       {}},
      {"image-set", u"a{background-image:image-set(\"a.png\" 1x, \"a-2x.png\" 2x, url(a.avif) type(\"image/avif\") 3x)}",
       {"a.png 1 | a-2x.png 2 | a.avif 3"}},
      {"-webkit-image-set in other units", u"a{background:-webkit-image-set(url(p.png) 1x, url(q.png) 192dpi, url(r.png))}",
       {"p.png 1 | q.png 2 | r.png 1"}},
      {"@import first, in either form; one after a rule is none",
       u"@charset \"utf-8\"; @import url(x.css); @import \"y.css\" screen; @import url('w.css') layer(a); a{} "
       u"@import \"z.css\";",
       {"@x.css", "@y.css", "@w.css"}},
      {"rules inside at-rules", u"@media (min-width: 600px) { .h { background: url(big.jpg) } } "
                                u"@supports (display:grid) { @layer base { b { background: url(deep.jpg) } } }",
       {"big.jpg", "deep.jpg"}},
      {"rules nested in rules", u".a { color: red; .b { background: url(n.jpg) } &:hover { background: url(h.jpg) } }",
       {"n.jpg", "h.jpg"}},
      {"other at-rules are passed over", u"@keyframes k { from { background: url(k.jpg) } } @page { margin: 1cm }"
                                         u" a { background: url(after.jpg) }",
       {"after.jpg"}},
      {"a bad url, and the declaration after it", u"a{background:url(a b.jpg);background-image:url(ok.jpg)}", {"ok.jpg"}},
      {"property names in capitals", u"A{BACKGROUND-IMAGE:URL(cap.JPG)}", {"cap.JPG"}},
      {"a block the stylesheet never closes", u"a{background:url(open.jpg)", {"open.jpg"}},
      {"Japanese", u"a{background:url(/写真/紅葉.jpg)}", {"/写真/紅葉.jpg"}},
  };
  for (const Case& c : cases) EXPECT_EQ(stylesheet(c.css), c.items) << c.what;
}

TEST(CssReaderTest, StyleAttributesAndHostileNesting) {
  EXPECT_EQ(shown(readStyleAttribute(u"background-image:url(s.jpg);color:red")), List{"s.jpg"});
  EXPECT_EQ(shown(readStyleAttribute(u"--x: url(custom.jpg); background: var(--x)")), List{});
  // However deep a page nests its blocks and functions, the reader neither runs out of stack nor
  // takes long: what lies too deep is passed over.
  std::u16string deep = u"a{background:";
  for (int i = 0; i < 100000; ++i) deep += u"f(";
  EXPECT_EQ(stylesheet(deep), List{});
  std::u16string blocks;
  for (int i = 0; i < 100000; ++i) blocks += u"@media x{a{";
  blocks += u"background:url(lost.jpg)";
  EXPECT_EQ(stylesheet(blocks), List{});
}

TEST(CssReaderTest, AStylesheetsEncoding) {
  const std::string sjis = "a{background:url(\x8E\xCA\x90\x5E.jpg)}";  // 写真 in Shift_JIS
  struct Case {
    std::string bytes;
    std::string contentType;
    std::optional<TextEncoding> environment;
    std::u16string text;
  } cases[] = {
      {"\xEF\xBB\xBF" "a{}", "text/css; charset=shift_jis", std::nullopt, u"a{}"},
      {sjis, "text/css; charset=Shift_JIS", TextEncoding::kUtf8, u"a{background:url(写真.jpg)}"},
      {"@charset \"Shift_JIS\";" + sjis, "text/css", std::nullopt, u"@charset \"Shift_JIS\";a{background:url(写真.jpg)}"},
      {sjis, "text/css", TextEncoding::kShiftJis, u"a{background:url(写真.jpg)}"},  // the page's
      {"a{background:url(\xE5\x86\x99.jpg)}", "", std::nullopt, u"a{background:url(写.jpg)}"},  // else UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toUtf8(decodeStylesheet(c.bytes, c.contentType, c.environment)), toUtf8(c.text)) << c.contentType;
  }
}

}  // namespace
}  // namespace harvalo
