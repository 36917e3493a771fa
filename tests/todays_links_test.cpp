// The links and the embedded media of a page as today's web writes them: srcset candidates, the
// largest of a kind kept, lazy forms, picture, video and its sources, the thumbnail inside its
// link, data: values, pages and .gif passed over, <base href>, the media option, and the order.
#include "todays_links.h"

#include <gtest/gtest.h>

#include "cp932.h"
#include "scripted_platform.h"

namespace harvalo {
namespace {

struct Found {
  std::vector<std::string> links;     // in order, without the page's server
  std::vector<std::string> embedded;  // the same
};

constexpr const char16_t* kPage = u"http://h.example/sub/gallery.html";

Found extract(const std::u16string& page, MediaOption mediaOption = kKeepAll, std::u16string_view pageUrl = kPage) {
  PageLinks links;
  ScriptedPlatform events;
  extractTodaysLinks(toCp932(page), pageUrl, mediaOption, links, events);
  auto shortened = [](const std::u16string& link) {
    const std::string text = toUtf8(link);
    const std::string server = "http://h.example";
    return text.rfind(server, 0) == 0 ? text.substr(server.size()) : text;
  };
  Found f;
  for (size_t i = 0; i < links.count; ++i) f.links.push_back(shortened(links.entries[i]));
  for (const std::u16string& e : links.embedded) f.embedded.push_back(shortened(e));
  return f;
}

using List = std::vector<std::string>;

TEST(TodaysLinksTest, EmbeddedMedia) {
  struct Case {
    const char* what;
    std::u16string page;
    List embedded;
  } cases[] = {
      {"img src", u"<img src=\"p2.webp\">", {"/sub/p2.webp"}},
      {"unquoted, capitals, an entity", u"<IMG SRC=/i/a.JPG?x=1&amp;y=2>", {"/i/a.JPG?x=1&y=2"}},
      {"srcset by width", u"<img src=a.jpg srcset=\"a-640.jpg 640w, a-1280.jpg 1280w, a-320.jpg 320w\">",
       {"/sub/a-1280.jpg"}},
      {"srcset by density", u"<img srcset=\"b.jpg, b-2x.jpg 2x, b-1.5x.jpg 1.5x\">", {"/sub/b-2x.jpg"}},
      {"a candidate without descriptor is 1x", u"<img srcset=\"c-half.jpg 0.5x, c.jpg\">", {"/sub/c.jpg"}},
      {"a comma inside a URL", u"<img srcset=\"/r/w_640,h_480/d.jpg 640w, /r/w_1280,h_960/d.jpg 1280w\">",
       {"/r/w_1280,h_960/d.jpg"}},
      {"the largest of a kind kept", u"<img srcset=\"e.jpg 640w, e.gif 2000w\">", {"/sub/e.jpg"}},
      {"a srcset of no kind kept gives the src", u"<img src=f.jpg srcset=\"f.gif 640w\">", {"/sub/f.jpg"}},
      {"lazy: data-src before src", u"<img src=\"blank.jpg\" data-src=\"lazy.jpg\">", {"/sub/lazy.jpg"}},
      {"lazy forms", u"<img data-lazy-src=l1.jpg><img data-original=l2.png><img data-srcset=\"l3.jpg 1x, l3@2.jpg 2x\">",
       {"/sub/l1.jpg", "/sub/l2.png", "/sub/l3@2.jpg"}},
      {"data: and blob: are passed over", u"<img src=\"data:image/png;base64,iVBO\" data-src=\"real.png\">"
                                          u"<img src=\"blob:http://h.example/1\">", {"/sub/real.png"}},
      {"a page, a .gif and an icon of no kind", u"<img src=page.html><img src=anim.gif><embed src=x.swf>", {}},
      {"picture: its img", u"<picture><source srcset=\"x.avif\" type=\"image/avif\"><img src=\"x.jpg\"></picture>",
       {"/sub/x.jpg"}},
      {"picture: its first source when its img gives none",
       u"<picture><source srcset=\"y.avif 1x\"><source srcset=\"y.webp\"><img src=\"y.gif\"></picture>", {"/sub/y.avif"}},
      {"picture without img", u"<picture><source srcset=\"z.webp\"></picture>", {"/sub/z.webp"}},
      {"video src", u"<video src=\"v1.mp4\" poster=\"p.jpg\"></video>", {"/sub/v1.mp4"}},
      {"video sources: the first", u"<video><source src=\"v2.webm\"><source src=\"v2.mp4\"></video>", {"/sub/v2.webm"}},
      {"video with its own file", u"<video src=v3.mp4><source src=v3.webm></video>", {"/sub/v3.mp4"}},
      {"audio sources", u"<audio><source src=\"s.mp4\"></audio><source src=\"loose.webm\">", {}},
      {"embed", u"<embed src=\"e.mov\">", {"/sub/e.mov"}},
      {"a thumbnail inside its link", u"<a href=\"big/p1.jpg\"><img src=\"thumb/p1.jpg\"></a><img src=after.jpg>",
       {"/sub/after.jpg"}},
      {"a picture inside a link to a page", u"<a href=\"p1.html\"><img src=\"t1.jpg\"></a>", {"/sub/t1.jpg"}},
      {"a picture inside a link to a video", u"<a href=\"clip.mp4\"><img src=\"poster.jpg\"></a>", {"/sub/poster.jpg"}},
      {"a base", u"<head><base href=\"http://cdn.example/media/\"></head><img src=\"a.jpg\">",
       {"http://cdn.example/media/a.jpg"}},
      {"a value over two lines", u"<img src=\"two\r\nlines.jpg\">", {"/sub/twolines.jpg"}},
  };
  for (const Case& c : cases) EXPECT_EQ(extract(c.page).embedded, c.embedded) << c.what;
}

TEST(TodaysLinksTest, LinksAreEveryHrefInPageOrder) {
  const Found f = extract(u"<link rel=stylesheet href=/s.css><a href=/about>About</a> pref=\"no.html\"\r\n"
                          u"<a href=http://x.example/>X</a><a href=\"mailto:a@b\"><a href=\"#top\"><a href=\"//y.example/p\">"
                          u"<area href=\"../up.html\"><img src=\"i.jpg\"><a href=\"a.jpg\"><a\r\nhref=\"b\r\n.html\">");
  EXPECT_EQ(f.links, (List{"/s.css", "/about", "http://x.example/", "http://y.example/p", "/up.html", "/sub/a.jpg",
                           "/sub/b.html"}));
  EXPECT_EQ(f.embedded, List{"/sub/i.jpg"});
  // The first <base href> is the base of the links before it too.
  EXPECT_EQ(extract(u"<a href=\"x.html\"><base href=\"/other/\"><base href=\"/third/\">").links,
            (List{"/other/x.html", "/other/", "/third/"}));
}

TEST(TodaysLinksTest, TheMediaOptionDropsItsKindFromTheEmbeddedMedia) {
  const std::u16string page = u"<video src=v.mp4></video><img src=i.jpg>"
                              u"<picture><source srcset=p.mp4><img src=p.webp></picture>";
  EXPECT_EQ(extract(page, kKeepAll).embedded, (List{"/sub/v.mp4", "/sub/i.jpg", "/sub/p.webp"}));
  EXPECT_EQ(extract(page, kDropVideo).embedded, (List{"/sub/i.jpg", "/sub/p.webp"}));
  EXPECT_EQ(extract(page, kDropImage).embedded, (List{"/sub/v.mp4", "/sub/p.mp4"}));
}

TEST(TodaysLinksTest, Srcset) {
  using D = SrcsetCandidate::Descriptor;
  struct Case {
    std::u16string srcset;
    std::vector<std::tuple<std::string, D, double>> candidates;
  } cases[] = {
      {u"a.jpg 640w, b.jpg 1280w", {{"a.jpg", D::kWidth, 640}, {"b.jpg", D::kWidth, 1280}}},
      {u"a.jpg, b.jpg 2x,c.jpg 1.5x", {{"a.jpg", D::kNone, 0}, {"b.jpg", D::kDensity, 2}, {"c.jpg", D::kDensity, 1.5}}},
      {u"  a,b.jpg  100w ,, c.jpg", {{"a,b.jpg", D::kWidth, 100}, {"c.jpg", D::kNone, 0}}},
      {u"a.jpg,  b.jpg", {{"a.jpg", D::kNone, 0}, {"b.jpg", D::kNone, 0}}},  // a comma at a URL's end ends it
      {u"a.jpg,b.jpg 2x", {{"a.jpg,b.jpg", D::kDensity, 2}}},                // ... and only there
      {u"a.jpg 0w, b.jpg -1x, c.jpg 10q, d.jpg 1x 2x, e.jpg 100w 50h, f.jpg 50h", {{"e.jpg", D::kWidth, 100}}},
      {u"a.jpg 1e1x", {{"a.jpg", D::kDensity, 10}}},
      {u"a.jpg (x 1, y) 2x", {}},  // a descriptor in parentheses is none the crawl reads
      {u"", {}},
  };
  for (const Case& c : cases) {
    const std::vector<SrcsetCandidate> parsed = parseSrcset(c.srcset);
    ASSERT_EQ(parsed.size(), c.candidates.size()) << toUtf8(c.srcset);
    for (size_t i = 0; i < parsed.size(); ++i) {
      EXPECT_EQ(toUtf8(parsed[i].url), std::get<0>(c.candidates[i])) << toUtf8(c.srcset);
      EXPECT_EQ(parsed[i].descriptor, std::get<1>(c.candidates[i])) << toUtf8(c.srcset);
      EXPECT_DOUBLE_EQ(parsed[i].value, std::get<2>(c.candidates[i])) << toUtf8(c.srcset);
    }
  }
}

}  // namespace
}  // namespace harvalo
