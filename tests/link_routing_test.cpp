// Link filters and routing: which links are discarded, downloaded or stored, with and without
// today's kinds, the recent-link windows, media once in a run, embedded media, and the media option.
#include "link_routing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "cp932.h"
#include "scripted_platform.h"

namespace harvalo {
namespace {

struct Routed {
  std::vector<std::u16string> downloads;
  std::vector<std::u16string> pages;
};

Routed route(const std::vector<std::u16string>& input, MediaChoice choice, RecentMediaLinks& recent,
             long* yields = nullptr) {
  PageLinks links;
  links.entries = input;
  links.count = input.size();
  Routed routed;
  LinkRoutes routes;
  routes.download = [&](const MediaDownload& file) { routed.downloads.push_back(file.link); };
  routes.storePage = [&](const std::u16string& link) { routed.pages.push_back(link); };
  ScriptedPlatform platform;
  routeLinks(links, choice, recent, routes, platform);
  for (size_t j = 0; j < links.count; ++j) EXPECT_TRUE(links.entries[j].empty());
  if (yields) *yields = platform.yields;
  return routed;
}

Routed route(const std::vector<std::u16string>& input, MediaChoice choice = {}) {
  RecentMediaLinks recent;
  return route(input, choice, recent);
}

char whereRouted(const std::u16string& link, MediaChoice choice) {
  Routed routed = route({link}, choice);
  return !routed.downloads.empty() ? 'd' : !routed.pages.empty() ? 'p' : 'x';
}

TEST(LinkRoutingTest, EachLinkGoesWhereItsSuffixAndTextSendIt) {
  struct Case {
    std::u16string link;
    char where;  // d download, p page store, x discarded
  } cases[] = {
      {u"http://h/a.jpg", 'd'},     {u"http://h/a.jpeg", 'd'},    {u"http://h/a.png", 'd'},
      {u"http://h/a.mpeg", 'd'},    {u"http://h/a.mpg", 'd'},     {u"http://h/a.wmv", 'd'},
      {u"http://h/a.asf", 'd'},     {u"http://h/a.rm", 'd'},      {u"http://h/a.avi", 'd'},
      {u"http://h/a.mov", 'd'},     {u"http://h/a.JPG", 'p'},     {u"http://h/a.ZIP", 'p'},
      {u"http://h/a.gif", 'x'},     {u"http://h/a.mp3", 'x'},     {u"http://h/a.aif", 'x'},
      {u"http://h/a.rar", 'x'},     {u"http://h/a.txt", 'x'},     {u"http://h/a.pdf", 'x'},
      {u"http://h/a.zip", 'x'},     {u"http://h/a.wma", 'x'},     {u"http://h/a.wav", 'x'},
      {u"http://h/a.cab", 'x'},     {u"http://h/a.CAB", 'x'},     {u"http://h/a.exe", 'x'},
      {u"http://h/a.EXE", 'x'},     {u"http://h/", 'p'},          {u"http://h/a.html", 'p'},
      {u"http://h/windows/a.html", 'x'}, {u"http://search.yahoo.jp/", 'x'}, {u"http://h/cgi-bin/a", 'x'},
      {u"http://h/a.php?x=1", 'x'}, {u"http://h/a.cgi?x", 'x'},   {u"http://h/a.php3?x", 'x'},
      {u"http://h/setup.html", 'x'}, {u"http://h/microsoft/", 'x'}, {u"http://www.msn.com/", 'x'},
      {u"http://h/gay.jpg", 'x'},   {u"http://h/Gay/", 'x'},      {u"http://h/softcore.html", 'x'},
      {u"http://ad.doubleclick.net/x.jpg", 'x'}, {u"http://www.facebook.com/a", 'x'},
      {u"http://h/GAY/a.html", 'p'}, {u"http://h/a.php", 'p'},    {u"http://h/Windows/", 'p'},
  };
  for (const auto& c : cases) {
    Routed routed = route({c.link});
    char where = !routed.downloads.empty() ? 'd' : !routed.pages.empty() ? 'p' : 'x';
    EXPECT_EQ(where, c.where) << std::string(c.link.begin(), c.link.end());
  }
}

// Today's kinds: off, exactly the table above; on, every suffix in any case on the link's path,
// ".gif" in any case still discarded, and what the classic rule makes media stays media.
TEST(LinkRoutingTest, TodaysKindsCountOnlyWhenChosen) {
  struct Case {
    std::u16string link;
    char off, on;  // d download, p page store, x discarded
  } cases[] = {
      {u"http://h/a.mp4", 'p', 'd'},          {u"http://h/a.m4v", 'p', 'd'},          {u"http://h/a.webm", 'p', 'd'},
      {u"http://h/a.mkv", 'p', 'd'},          {u"http://h/a.ogv", 'p', 'd'},          {u"http://h/a.webp", 'p', 'd'},
      {u"http://h/a.avif", 'p', 'd'},         {u"http://h/a.bmp", 'p', 'd'},          {u"http://h/a.jfif", 'p', 'd'},
      {u"http://h/a.MP4", 'p', 'd'},          {u"http://h/a.JPG", 'p', 'd'},          {u"http://h/a.MOV", 'p', 'd'},
      {u"http://h/a.Jpeg", 'p', 'd'},         {u"http://h/a.RM", 'p', 'd'},           {u"http://h/A.WEBP", 'p', 'd'},
      {u"http://h/clip.mp4?token=abc", 'p', 'd'}, {u"http://h/clip.MP4?x=1", 'p', 'd'},
      {u"http://h/clip.webm#t=10", 'p', 'd'}, {u"http://h/p.jpg?w=800", 'p', 'd'},   {u"http://h/p.png#top", 'p', 'd'},
      {u"http://h/a.mp4?b=c#d", 'p', 'd'},
      // The classic kinds, exactly at the end of the link, whatever the path.
      {u"http://h/a.jpg", 'd', 'd'},          {u"http://h/a.mpeg", 'd', 'd'},         {u"http://h/view?f=b.jpg", 'd', 'd'},
      // Not media: the suffix must end the path.
      {u"http://h/a.html?f=b.mp4", 'p', 'p'}, {u"http://h/a.mp4.html", 'p', 'p'},    {u"http://h/a.mp4/", 'p', 'p'},
      {u"http://h/mp4", 'p', 'p'},            {u"http://h/a.html#b.webp", 'p', 'p'}, {u"http://h/?a.mp4", 'p', 'p'},
      // ".gif" stays discarded, in any case once chosen; the other discarded suffixes stay exact.
      {u"http://h/a.gif", 'x', 'x'},          {u"http://h/a.GIF", 'p', 'x'},          {u"http://h/a.gif?x=1", 'p', 'x'},
      {u"http://h/a.Gif#top", 'p', 'x'},      {u"http://h/a.mp3", 'x', 'x'},          {u"http://h/a.MP3", 'p', 'p'},
      // The excluded texts apply first, as before.
      {u"http://h/gay.mp4", 'x', 'x'},        {u"http://h/a.php?f=b.mp4", 'x', 'x'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(whereRouted(c.link, {kKeepAll, false}), c.off) << toUtf8(c.link);
    EXPECT_EQ(whereRouted(c.link, {kKeepAll, true}), c.on) << toUtf8(c.link);
  }
}

TEST(LinkRoutingTest, TodaysKindsWithTheMediaOptionAndOnceInARun) {
  const std::u16string mp4 = u"http://h/v.MP4?x=1", webm = u"http://h/v.webm", webp = u"http://h/i.webp",
                       jpg = u"http://h/I.JPG", p = u"http://h/p.html";
  struct Case {
    MediaOption option;
    std::vector<std::u16string> downloads;
  } cases[] = {{kKeepAll, {mp4, webm, webp, jpg}}, {kDropVideo, {webp, jpg}}, {kDropImage, {mp4, webm}},
               {MediaOption{5}, {mp4, webm, webp, jpg}}};
  for (const Case& c : cases) {
    RecentMediaLinks recent;
    Routed routed = route({mp4, webm, webp, jpg, p}, {c.option, true}, recent);
    EXPECT_EQ(routed.downloads, c.downloads) << c.option;
    EXPECT_EQ(routed.pages, std::vector<std::u16string>{p});  // dropped kinds do not go to the store
    for (const std::u16string& link : {mp4, webm, webp, jpg}) {
      const bool downloaded = std::find(c.downloads.begin(), c.downloads.end(), link) != c.downloads.end();
      EXPECT_EQ(recent.fetched.contains(link), downloaded) << c.option;
    }
  }
  // A media address is fetched once in a run, however many other files come between, on this page
  // or a later one; another query of the same file is another address.
  RecentMediaLinks recent;
  Routed routed = route({mp4, mp4, u"http://h/v.MP4?x=2", mp4}, {kKeepAll, true}, recent);
  EXPECT_EQ(routed.downloads, (std::vector<std::u16string>{mp4, u"http://h/v.MP4?x=2"}));
  routed = route({u"http://h/1.webm", u"http://h/2.webm", u"http://h/3.webm", u"http://h/4.webm", mp4}, {kKeepAll, true}, recent);
  EXPECT_EQ(routed.downloads.size(), 4u);
}

// A page's embedded pictures and videos follow its links, through the same filters; they are
// downloaded once in a run and never filed, whatever they are.
TEST(LinkRoutingTest, EmbeddedMediaAreDownloadedOnceAndNeverFiled) {
  PageLinks links;
  links.entries = {u"http://h/a.jpg", u"http://h/p.html"};
  links.count = 2;
  for (const char16_t* e : {u"http://h/b.webp", u"http://h/a.jpg", u"http://h/v.mp4", u"http://h/page.html",
                            u"http://www.facebook.com/x.jpg", u"http://h/anim.gif", u"http://h/b.webp"}) {
    links.embedded.push_back(MediaLink{e, TextEncoding::kUtf8, std::nullopt});
  }
  RecentMediaLinks recent;
  Routed routed;
  LinkRoutes routes;
  routes.download = [&](const MediaDownload& file) { routed.downloads.push_back(file.link); };
  routes.storePage = [&](const std::u16string& l) { routed.pages.push_back(l); };
  ScriptedPlatform platform;
  routeLinks(links, MediaChoice{kDropImage, true}, recent, routes, platform);  // images dropped
  EXPECT_EQ(routed.downloads, std::vector<std::u16string>{u"http://h/v.mp4"});
  EXPECT_EQ(routed.pages, std::vector<std::u16string>{u"http://h/p.html"});
  EXPECT_TRUE(links.embedded.empty());
}

// Where only a picture or a video can stand, an address that names no kind is a file its first bytes
// decide, unless the media option drops the place's kind; one that names another kind is none.
// Once a run, addresses compare with their escapes in capitals.
TEST(LinkRoutingTest, FilesTheirFirstBytesDecideAndAddressesComparedInCapitals) {
  struct Case {
    const char* what;
    MediaLink link;
    MediaOption option;
    std::optional<std::optional<MediaKind>> byContent;  // nothing: not downloaded
  } cases[] = {
      {"a picture's place", {u"http://h/media/12345", TextEncoding::kUtf8, MediaKind::kImage}, kKeepAll, MediaKind::kImage},
      {"a video's place", {u"http://h/stream?id=9", TextEncoding::kUtf8, MediaKind::kVideo}, kKeepAll, MediaKind::kVideo},
      {"the option drops the place's kind", {u"http://h/media/1", TextEncoding::kUtf8, MediaKind::kImage}, kDropImage,
       std::nullopt},
      {"another kind", {u"http://h/icon.svg", TextEncoding::kUtf8, MediaKind::kImage}, kKeepAll, std::nullopt},
      {"a page", {u"http://h/view.php", TextEncoding::kUtf8, MediaKind::kImage}, kKeepAll, std::nullopt},
      {"no place", {u"http://h/media/1", TextEncoding::kUtf8, std::nullopt}, kKeepAll, std::nullopt},
      {"a kind by its suffix", {u"http://h/a.jpg", TextEncoding::kUtf8, MediaKind::kImage}, kKeepAll,
       std::optional<MediaKind>()},
  };
  for (const Case& c : cases) {
    PageLinks links;
    links.embedded.push_back(c.link);
    std::vector<MediaDownload> downloads;
    LinkRoutes routes;
    routes.download = [&](const MediaDownload& file) { downloads.push_back(file); };
    routes.storePage = [](const std::u16string&) {};
    RecentMediaLinks recent;
    ScriptedPlatform platform;
    routeLinks(links, MediaChoice{c.option, true}, recent, routes, platform);
    ASSERT_EQ(downloads.size(), c.byContent ? 1u : 0u) << c.what;
    if (c.byContent) {
      EXPECT_EQ(downloads[0].byContent, *c.byContent) << c.what;
    }
  }

  RecentMediaLinks recent;
  const Routed routed = route({u"http://h/%e7%8c%ab.jpg", u"http://h/%E7%8C%AB.jpg", u"http://h/%E7%8c%Ab.jpg"},
                              {kKeepAll, true}, recent);
  EXPECT_EQ(routed.downloads, std::vector<std::u16string>{u"http://h/%e7%8c%ab.jpg"});  // asked for as written
}

// With today's web, a page address whose form does not fit the store's field whole is not filed:
// cut, it would name another page. Without it, the store cuts it as it always has.
TEST(LinkRoutingTest, AnAddressLongerThanTheStoresFieldIsNotFiledWithTodaysWeb) {
  const std::u16string fits = u"http://h.example/" + std::u16string(179 - 17, u'a');
  const std::u16string tooLong = fits + u"b";
  EXPECT_EQ(route({fits, tooLong}, {kKeepAll, true}).pages, std::vector<std::u16string>{fits});
  EXPECT_EQ(route({fits, tooLong}, {kKeepAll, false}).pages, (std::vector<std::u16string>{fits, tooLong}));
}

// The crawl going back to a page's start takes the copy made then: what was routed since is
// forgotten, and routed again.
TEST(LinkRoutingTest, ACopyOfTheFetchedMediaForgetsWhatCameAfterIt) {
  FetchedMedia fetched;
  fetched.add(u"a");
  const FetchedMedia atPageStart = fetched;
  fetched.add(u"b");
  fetched.add(u"c");
  EXPECT_TRUE(fetched.contains(u"c"));
  EXPECT_FALSE(atPageStart.contains(u"b"));
  fetched = atPageStart;
  EXPECT_TRUE(fetched.contains(u"a"));
  EXPECT_FALSE(fetched.contains(u"b"));
  fetched.add(u"c");
  fetched.add(u"b");
  EXPECT_TRUE(fetched.contains(u"b") && fetched.contains(u"c"));
  EXPECT_FALSE(atPageStart.contains(u"c"));
}

TEST(LinkRoutingTest, EveryExcludedSiteIsDiscarded) {
  for (const char16_t* site : kExcludedSites) {
    std::u16string domain = site;
    EXPECT_GE(domain.size(), 9u);
    EXPECT_LE(domain.size(), 21u);
    for (char16_t c : domain) EXPECT_FALSE(c >= u'A' && c <= u'Z');
    EXPECT_TRUE(route({u"http://www." + domain + u"/page.html"}).pages.empty());
  }
}

TEST(LinkRoutingTest, RecentLinksArePassedOver) {
  const std::u16string a = u"http://h/a.jpg";
  // The same image three times in a row: one download.
  EXPECT_EQ(route({a, a, a}).downloads, std::vector<std::u16string>{a});
  // Four other images between two links to it: downloaded again.
  std::vector<std::u16string> input = {a, u"http://h/1.jpg", u"http://h/2.jpg", u"http://h/3.jpg", u"http://h/4.jpg", a};
  EXPECT_EQ(route(input).downloads.size(), 6u);
  // Three between: still recent.
  input = {a, u"http://h/1.jpg", u"http://h/2.jpg", u"http://h/3.jpg", a};
  EXPECT_EQ(route(input).downloads.size(), 4u);
  // Videos have their own window, and the windows outlive a page.
  RecentMediaLinks recent;
  const std::u16string v = u"http://h/v.mpg";
  EXPECT_EQ(route({v, a}, {}, recent).downloads.size(), 2u);
  EXPECT_TRUE(route({v, a}, {}, recent).downloads.empty());
  EXPECT_EQ(recent.videos[0], v);
  EXPECT_EQ(recent.images[0], a);
}

TEST(LinkRoutingTest, MediaOptions) {
  const std::u16string v = u"http://h/v.avi", i = u"http://h/i.png", p = u"http://h/p.html";
  struct Case {
    MediaOption option;
    std::vector<std::u16string> downloads;
  } cases[] = {{kKeepAll, {v, i}}, {kDropVideo, {i}}, {kDropImage, {v}}, {MediaOption{3}, {v, i}}, {MediaOption{9}, {v, i}}};
  for (const Case& c : cases) {
    RecentMediaLinks recent;
    Routed routed = route({v, i, p}, {c.option, false}, recent);
    EXPECT_EQ(routed.downloads, c.downloads) << c.option;
    EXPECT_EQ(routed.pages, std::vector<std::u16string>{p});  // media links never go to the store
    EXPECT_EQ(recent.videos[0], v);  // dropped kinds still enter their window
    EXPECT_EQ(recent.images[0], i);
  }
}

TEST(LinkRoutingTest, EmptyEntriesLeadToNoCall) {
  Routed routed = route({u"", u"http://h/a.gif", u""});
  EXPECT_TRUE(routed.downloads.empty());
  EXPECT_TRUE(routed.pages.empty());
}

TEST(LinkRoutingTest, YieldsAfterEveryEntryOfEveryPass) {
  long yields = 0;
  RecentMediaLinks recent;
  route({u"http://h/a.html", u"http://h/v.mpg", u""}, {}, recent, &yields);
  // 25 filter passes over 3 entries, one yield per non-empty link, one more after the video.
  EXPECT_EQ(yields, 25 * 3 + 2 + 1);
}

}  // namespace
}  // namespace harvalo
