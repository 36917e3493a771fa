// The links and the embedded media of a page as today's web writes them: srcset candidates, the
// largest of a kind kept, lazy forms, picture, video and its sources, the thumbnail inside its
// link, data: values, pages and .gif passed over, <base href>, the media option, and the order;
// full sizes, <link rel>, meta, JSON-LD, CSS, other data-* values, players' pages, addresses that
// name no kind, and addresses formed in the page's encoding.
#include "todays_links.h"

#include <gtest/gtest.h>

#include "cp932.h"
#include "scripted_platform.h"

namespace harvalo {
namespace {

// Runs small hand-written pages through extractTodaysLinks and compares the links and embedded
// media it collects with lists in page order. extract() does the conversion to CP932, the call and
// the shortening of results, so most cases need just a page and its expected paths. The srcset
// parser is also tested directly, because the page tests show which candidate wins but not how
// each was read.
struct Found {
  std::vector<std::string> links;     // in order, without the page's server
  std::vector<std::string> embedded;  // the same
};

// The subfolder tells the kinds of relative address apart: "p2.webp" becomes /sub/p2.webp,
// "/s.css" stays at the root and "../up.html" becomes /up.html.
constexpr const char16_t* kPage = u"http://h.example/sub/gallery.html";

// `page` in UTF-8 (or, with `shiftJis`, in Shift_JIS: its bytes then say nothing of their encoding).
Found extract(const std::u16string& page, MediaOption mediaOption = kKeepAll, std::u16string_view pageUrl = kPage,
              bool shiftJis = false) {
  PageLinks links;
  ScriptedPlatform events;
  extractTodaysLinks(readPageText(shiftJis ? toCp932(page) : toUtf8(page), "", false), pageUrl, mediaOption, links, events);
  auto shortened = [](const std::u16string& link) {
    const std::string text = toUtf8(link);
    const std::string server = "http://h.example";
    return text.rfind(server, 0) == 0 ? text.substr(server.size()) : text;
  };
  Found f;
  for (size_t i = 0; i < links.count; ++i) f.links.push_back(shortened(links.entries[i]));
  for (const EmbeddedLink& e : links.embedded) {
    if (const auto* media = std::get_if<MediaLink>(&e)) {
      f.embedded.push_back((media->stream ? "stream " : media->place ? "" : "(by suffix) ") + shortened(media->address));
    } else {
      f.embedded.push_back("css:" + shortened(std::get<StylesheetLink>(e).address));
    }
  }
  return f;
}

using List = std::vector<std::string>;

// A page and the links and embedded media it gives.
struct PageCase {
  const char* what;
  std::u16string page;
  List links;
  List embedded;
};

void expectEach(const std::vector<PageCase>& cases) {
  for (const PageCase& c : cases) {
    const Found f = extract(c.page);
    EXPECT_EQ(f.links, c.links) << c.what;
    EXPECT_EQ(f.embedded, c.embedded) << c.what;
  }
}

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
      // The running largest chooses as the whole list did: the first of equals, a width before any
      // density, a candidate that cannot be read or is of no kind kept passed over.
      {"equals: the first listed", u"<img srcset=\"t1.jpg 2x, t2.jpg 2x, t0.jpg 1x\">", {"/sub/t1.jpg"}},
      {"a width before any density", u"<img srcset=\"w.jpg 3x, v.jpg 100w, u.jpg 2x\">", {"/sub/v.jpg"}},
      {"unreadable and unkept passed over",
       u"<img srcset=\"i.jpg 0w, k.gif 900w, k.jpg 800w, k2.jpg 800w, j.jpg 1x 2x\">", {"/sub/k.jpg"}},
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
      {"video src, and its poster", u"<video src=\"v1.mp4\" poster=\"p.jpg\"></video>", {"/sub/v1.mp4", "/sub/p.jpg"}},
      {"video sources: the first", u"<video><source src=\"v2.webm\"><source src=\"v2.mp4\"></video>", {"/sub/v2.webm"}},
      {"video with its own file", u"<video src=v3.mp4><source src=v3.webm></video>", {"/sub/v3.mp4"}},
      {"audio sources", u"<audio><source src=\"s.mp4\"></audio><source src=\"loose.webm\">", {}},
      {"embed and object", u"<embed src=\"e.mov\"><object data=\"o.mp4\"></object><embed src=\"/player\">",
       {"(by suffix) /sub/e.mov", "(by suffix) /sub/o.mp4"}},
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

// Hostile pages: an address longer than browsers take (2 MiB) is none, in a srcset or an href, and
// costs no copy of itself; the element's other address is taken.
TEST(TodaysLinksTest, AnAddressOfMegabytesIsNone) {
  const std::u16string huge(size_t{3} << 20, u'a');
  EXPECT_EQ(extract(u"<img src=s.jpg srcset=\"" + huge + u".jpg 2x\">").embedded, (List{"/sub/s.jpg"}));
  std::u16string commas;
  while (commas.size() < (size_t{3} << 20)) commas += u"c.jpg,";
  EXPECT_EQ(extract(u"<img src=s.jpg srcset=\"" + commas + u"\">").embedded, (List{"/sub/s.jpg"}));  // one address
  const Found f = extract(u"<a href=\"/" + huge + u".html\">x</a><a href=\"ok.html\">");
  EXPECT_EQ(f.links, (std::vector<std::string>{"/sub/ok.html"}));
}

TEST(TodaysLinksTest, LinksAreEveryHrefInPageOrder) {
  const Found f = extract(u"<link rel=stylesheet href=/s.css><a href=/about>About</a> pref=\"no.html\"\r\n"
                          u"<a href=http://x.example/>X</a><a href=\"mailto:a@b\"><a href=\"#top\"><a href=\"//y.example/p\">"
                          u"<area href=\"../up.html\"><img src=\"i.jpg\"><a href=\"a.jpg\"><a\r\nhref=\"b\r\n.html\">"
                          u"<iframe src=\"/player/7\"></iframe><frame src=f.html>");
  EXPECT_EQ(f.links, (List{"/about", "http://x.example/", "http://y.example/p", "/up.html", "/sub/a.jpg",
                           "/sub/b.html", "/player/7", "/sub/f.html"}));
  EXPECT_EQ(f.embedded, (List{"css:/s.css", "/sub/i.jpg"}));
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

// What each <link> is: a stylesheet, a picture of its kind, a page, or nothing.
TEST(TodaysLinksTest, TheRelsOfLink) {
  const Found f = extract(
      u"<link rel=\"stylesheet\" href=\"/a.css\"><link rel=\"alternate stylesheet\" href=\"/b.css\">"
      u"<link rel=icon href=/favicon.ico><link rel=\"shortcut icon\" href=/icon.png><link rel=apple-touch-icon href=/t.png>"
      u"<link rel=image_src href=/share.jpg><link rel=preload as=image href=/hero.webp><link rel=preload as=script href=/x.js>"
      u"<link rel=next href=/page2.html><link rel=prev href=/page0.html><link rel=alternate hreflang=en href=/en/>"
      u"<link rel=alternate type=application/rss+xml href=/feed><link rel=canonical href=/here.html>"
      u"<link rel=manifest href=/app.webmanifest><link rel=preconnect href=//cdn.example/><link rel=preload as=font href=/f.woff2>");
  EXPECT_EQ(f.links, (List{"/page2.html", "/page0.html", "/en/"}));
  EXPECT_EQ(f.embedded, (List{"css:/a.css", "(by suffix) /icon.png", "(by suffix) /t.png", "(by suffix) /share.jpg",
                              "(by suffix) /hero.webp"}));
}

// A full size named by the element that shows the picture, its picture, its <a> or its <figure>
// gives the one file, in place of what is shown and of the <a href> to a smaller size.
TEST(TodaysLinksTest, FullSizes) {
  expectEach({
      {"on the img", u"<img src=t.jpg data-zoom-image=z.jpg data-full=f.jpg>", {}, {"/sub/f.jpg"}},
      {"the list's order, not the page's", u"<img src=t.jpg data-highres=h.jpg data-large=l.jpg>", {}, {"/sub/l.jpg"}},
      {"on its <a>, in place of the <a href>", u"<a href=medium.jpg data-full=big.jpg><img src=thumb.jpg></a>", {""},
       {"/sub/big.jpg"}},
      {"on its picture", u"<picture data-large-src=p-big.jpg><source srcset=p.webp><img src=p.jpg></picture>", {},
       {"/sub/p-big.jpg"}},
      {"on its figure", u"<figure data-hd=hd.jpg><a href=m.jpg><img src=s.jpg></a></figure><img src=after.jpg>", {""},
       {"/sub/hd.jpg", "/sub/after.jpg"}},
      {"the img's before its <a>'s, which is given at its end", u"<a href=x.html data-full=a.jpg><img src=t.jpg data-full=i.jpg></a>",
       {"/sub/x.html"}, {"/sub/i.jpg", "/sub/a.jpg"}},
      {"a full size of no kind is fetched for its bytes", u"<img src=t.jpg data-full=\"/media/99\">", {}, {"/media/99"}},
      {"a full size of another kind is none", u"<img src=t.jpg data-full=f.gif>", {}, {"/sub/t.jpg"}},
      {"a video's", u"<video src=small.mp4 data-video-src=full.mp4></video>", {}, {"/sub/full.mp4"}},
      {"a lightbox link with no picture inside", u"<a href=\"#\" data-full=\"lb.jpg\">view</a>", {}, {"/sub/lb.jpg"}},
      // Inside a link to a picture, data-original is what a lazy loader shows: the thumbnail.
      {"data-original inside a link to a picture", u"<a href=big.jpg><img src=blank.png data-original=thumb.jpg></a>",
       {"/sub/big.jpg"}, {}},
      {"data-original elsewhere is a full size", u"<img src=blank.png data-original=o.jpg>", {}, {"/sub/o.jpg"}},
  });
}

// Open Graph, Twitter cards and JSON-LD: what the head and the page's data name.
TEST(TodaysLinksTest, MetaAndStructuredData) {
  expectEach({
      {"og:image with its :url and :secure_url, one picture",
       u"<meta property=og:image content=/og.jpg><meta property=og:image:secure_url content=https://h.example/og.jpg>"
       u"<meta property=og:image:width content=1200><meta property=og:image content=/og2.jpg>",
       {}, {"/og.jpg", "/og2.jpg"}},
      {"an og:image:url alone", u"<meta property=\"og:image:url\" content=\"/u.png\">", {}, {"/u.png"}},
      {"keyed by name= too, in any case", u"<META NAME=\"twitter:image\" CONTENT=\"/tw.jpg\"><meta name=twitter:image:src "
                                          u"content=/tw2.jpg>",
       {}, {"/tw.jpg", "/tw2.jpg"}},
      {"an og:video", u"<meta property=og:video content=/v.mp4><meta property=og:video:type content=video/mp4>", {},
       {"/v.mp4"}},
      {"an og:video of no kind, a video by its type",
       u"<meta property=og:video:url content=/stream/1><meta property=og:video:type content=video/mp4></head>", {},
       {"/stream/1"}},
      {"an og:video whose type is HTML is a page",
       u"<meta property=og:video content=/embed/abc><meta property=og:video:type content=text/html>", {"/embed/abc"}, {}},
      {"an og:video that names a page", u"<meta property=og:video content=/player.html>", {"/player.html"}, {}},
      {"an og:video of a type neither", u"<meta property=og:video content=/f.swf><meta property=og:video:type "
                                        u"content=application/x-shockwave-flash>",
       {}, {}},
      {"twitter's player is a page, its stream a video",
       u"<meta name=twitter:player content=/card/9><meta name=twitter:player:stream content=/s/9.mp4>", {"/card/9"},
       {"/s/9.mp4"}},
      {"JSON-LD", u"<script type=\"application/ld+json\">{\"@context\":\"https://schema.org\",\"@graph\":["
                  u"{\"@type\":\"ImageObject\",\"contentUrl\":\"/ld/a.jpg\",\"thumbnailUrl\":\"/ld/a-t.jpg\"},"
                  u"{\"@type\":\"BlogPosting\",\"image\":[\"/ld/b.jpg\",{\"@type\":\"ImageObject\",\"url\":\"/ld/c.png\"}],"
                  u"\"video\":{\"@type\":\"VideoObject\",\"contentUrl\":\"/ld/v\",\"thumbnailUrl\":\"/ld/vt.jpg\"}}]}</script>",
       {}, {"/ld/a.jpg", "/ld/b.jpg", "/ld/c.png", "/ld/v"}},
      {"JSON-LD's queries are UTF-8", u"<script type=application/ld+json>{\"image\":\"/q?n=猫\"}</script>", {},
       {"/q?n=%E7%8C%AB"}},
      {"no JSON, nothing", u"<script type=application/ld+json>{\"image\": </script><script>{\"image\":\"/s.jpg\"}</script>",
       {}, {}},
  });
}

// CSS in style attributes and <style>, and the other data-* values of any element.
TEST(TodaysLinksTest, StylesAndDataAttributes) {
  struct Case {
    const char* what;
    std::u16string page;
    List embedded;
  } cases[] = {
      {"a style attribute", u"<div class=cover style=\"background-image: url('/covers/1.jpg')\"></div>", {"/covers/1.jpg"}},
      {"the largest of an image-set", u"<div style=\"background: image-set(url(a.jpg) 1x, url(a2.jpg) 2x)\">",
       {"/sub/a2.jpg"}},
      {"a <style>, and its @import at its place",
       u"<p><style>@import \"/theme.css\"; .h { background: url(\"../hero.webp\") }</style><img src=i.jpg>",
       {"css:/theme.css", "/hero.webp", "/sub/i.jpg"}},
      {"CSS of another kind", u"<div style=\"background:url(bg.gif), url(/bg/plain)\">", {"/bg/plain"}},
      {"other data-* values of a kind kept", u"<div data-bg=\"/bg.jpg\" data-id=\"3\" data-video=\"/v.webm\" data-page=\"/p.html\">",
       {"(by suffix) /bg.jpg", "(by suffix) /v.webm"}},
      {"lazy forms on any element", u"<div data-src=\"/l.jpg\"></div><section data-srcset=\"/s1.jpg 1x, /s2.jpg 2x\">",
       {"(by suffix) /l.jpg", "(by suffix) /s2.jpg"}},
      {"... and none of no kind there", u"<div data-src=\"/media/5\"></div>", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(extract(c.page).embedded, c.embedded) << c.what;
}

// Where only a picture or a video can stand, an address that names no kind is taken for its first
// bytes to decide; one that names another kind is not.
TEST(TodaysLinksTest, AddressesThatNameNoKind) {
  const Found f = extract(u"<img src=\"/media/12345\"><img srcset=\"/img?id=7&amp;w=800 800w, /img?id=7&amp;w=1600 1600w\">"
                          u"<img src=\"/_next/image?url=%2Fimages%2Fa.jpg&amp;w=3840&amp;q=75\"><video src=\"/v/play\"></video>"
                          u"<img src=\"/logo.svg\"><img src=\"/show.php?id=1\">");
  EXPECT_EQ(f.embedded, (List{"/media/12345", "/img?id=7&w=1600", "/_next/image?url=%2Fimages%2Fa.jpg&w=3840&q=75", "/v/play"}));
  // The media option decides by the place.
  EXPECT_EQ(extract(u"<img src=/media/1><video src=/v/2></video>", kDropImage).embedded, List{"/v/2"});
}

// Streamed videos: a playlist wherever a video is read (a video's or a source's address, a source
// typed as one, og:video by its path or its type, a data-* value), never a picture's place; a
// link to one stays a link for routing; a ".ts" is no file; videos dropped, none.
TEST(TodaysLinksTest, StreamedVideos) {
  const std::u16string page =
      u"<video src=\"/v/1/master.m3u8?t=abc\"></video>"
      u"<video><source src=\"/hls/2\" type=\"application/vnd.apple.mpegURL\"><source src=\"/v/2.mp4\"></video>"
      u"<video><source src=\"/v/3/index.M3U8\"></video>"
      u"<meta property=\"og:video\" content=\"/v/4.m3u8\">"
      u"<meta property=\"og:video\" content=\"/live/5\"><meta property=\"og:video:type\" content=\"application/x-mpegURL\">"
      u"<div data-hls=\"/v/6.m3u8\"></div><a href=\"/v/7.m3u8\">7</a><script src=\"/app.ts\"></script><a href=\"/seg.ts\">ts</a>";
  const Found f = extract(page);
  // (An og:video is told once its properties are read, after the element that follows them.)
  EXPECT_EQ(f.embedded, (List{"stream /v/1/master.m3u8?t=abc", "stream /hls/2", "stream /v/3/index.M3U8", "stream /v/4.m3u8",
                              "stream /v/6.m3u8", "stream /live/5"}));
  EXPECT_EQ(f.links, (List{"/v/7.m3u8", "/seg.ts"}));
  EXPECT_TRUE(extract(page, kDropVideo).embedded.empty());
}

// Addresses formed in the page's encoding: a UTF-8 page and a Shift_JIS page that name the same
// picture ask for it alike; their queries differ, as a browser's do.
TEST(TodaysLinksTest, AddressesInThePagesEncoding) {
  const std::u16string page = u"<img src=\"/写真/紅葉.jpg\"><a href=\"/s?q=猫\"></a><img src=\"http://写真.example.jp/a b.png\">";
  const Found utf8 = extract(page);
  const Found sjis = extract(page, kKeepAll, kPage, true);
  const List pictures{"/%E5%86%99%E7%9C%9F/%E7%B4%85%E8%91%89.jpg", "http://xn--g7qs82g.example.jp/a%20b.png"};
  EXPECT_EQ(utf8.embedded, pictures);
  EXPECT_EQ(sjis.embedded, pictures);
  EXPECT_EQ(utf8.links, List{"/s?q=%E7%8C%AB"});
  EXPECT_EQ(sjis.links, List{"/s?q=%94L"});
  // A page whose own address holds characters (a record of an old crawl) is its ASCII form.
  EXPECT_EQ(extract(u"<img src=\"a.jpg\">", kKeepAll, u"http://h.example/日記/").embedded,
            List{"/%E6%97%A5%E8%A8%98/a.jpg"});
}

// A candidate with a bad descriptor is dropped alone and its neighbours survive. Zero, negative
// values, unknown units, two densities and a height without a width are bad; a height beside a
// width is ignored, so "100w 50h" reads as width 100.
TEST(TodaysLinksTest, Srcset) {
  using D = SrcsetCandidate::Descriptor;
  struct Case {
    std::u16string srcset;
    // A missing descriptor is expected as kNone with value 0. Its rank as 1x is given later, when
    // a candidate is chosen.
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
    // ASSERT stops here on a wrong count, because the loop indexes the expected list by the parsed
    // one's size and could run past its end.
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
