// Link filters and routing: every link of a page is discarded, downloaded as a video or image
// file, or filed in the URL store as a page to crawl later.
//  - Links ending in an audio, archive, document, program or .gif suffix are discarded, and so
//    are links that contain one of the excluded texts (sites the crawl stays out of, and words).
//  - Video and image links are downloaded unless the media option drops their kind; a link that
//    is one of the four most recent of its kind is passed over, so a site that links the same file
//    again and again gives one download.
//  - Every other link goes to the URL store, which ignores an address it already holds.
// Suffixes and texts compare exactly and case-sensitively: ".JPG" is a page link. When the user
// has chosen today's kinds, links are also media by their path's suffix in any case (".JPG",
// "clip.mp4?token=1"; media_kinds.h), and a path ending in ".gif" in any case is discarded; the
// pictures and videos the page shows (PageLinks::embedded, its stylesheets' pictures already in
// their places) follow its links through the same filters and are downloaded, never filed, one
// that stands where only a picture or a video can and names no kind as a file its first bytes
// decide (the place's kind and the media option decide first); a media address is fetched once in
// a run, whichever page gives it, compared with its escapes in capitals (web_address.h), instead
// of the windows of recent links; and a page address whose ASCII form does not fit the store's
// field whole is not filed (cut, it would name another page).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "media_kinds.h"
#include "page_links.h"
#include "settings_file.h"

namespace harvalo {

class EventPump;

// The ten site domain names among the excluded texts: advertising, tracking and social-network
// sites, whose pages a crawl for pictures and videos has no business in.
inline constexpr std::array<const char16_t*, 10> kExcludedSites = {
    u"doubleclick.net", u"googlesyndication.com", u"facebook.com", u"twitter.com", u"instagram.com",
    u"tiktok.com",      u"adnxs.com",             u"scorecardresearch.com", u"amazon-adsystem.com",
    u"outbrain.com",
};

// What the settings choose: the media option (1 drops videos, 2 drops images, any other value
// keeps both), and whether today's kinds of video and image count.
struct MediaChoice {
  MediaOption mediaOption = kKeepAll;
  bool todaysKinds = false;
};

// The media addresses routed in this run, with today's kinds chosen. A copy costs two words: the
// copies share one log, and each sees the addresses the log held when it was made, so that the
// crawl going back to a page's start (a copy taken then) forgets what was routed since.
class FetchedMedia {
 public:
  // Addresses compare in the form of `key`.
  bool contains(const std::u16string& link) const;
  void add(const std::u16string& link);
  // How addresses compare once a run: every escape's hex in capitals.
  static std::u16string key(const std::u16string& link);

 private:
  struct Log {
    std::vector<std::u16string> order;
    std::unordered_map<std::u16string, size_t> at;  // by address: its place in `order`
  };
  std::shared_ptr<Log> log_ = std::make_shared<Log>();
  size_t size_ = 0;  // the first `size_` entries of the log are this copy's
};

// The two windows of recently routed media links, newest first, and with today's kinds the media
// routed in the run; they outlive a page.
struct RecentMediaLinks {
  std::array<std::u16string, 4> videos;
  std::array<std::u16string, 4> images;
  FetchedMedia fetched;
};

// A video or image file to download.
struct MediaDownload {
  std::u16string link;
  // The encoding its query was written in (today's kinds: its name is read back in it).
  TextEncoding queryEncoding = TextEncoding::kUtf8;
  // A file whose address names no kind, at a place of this kind: its first bytes name its kind.
  std::optional<MediaKind> byContent;
  // Today's web: a streamed video's playlist, fetched as one file (stream_fetch.h).
  bool stream = false;
};

struct LinkRoutes {
  std::function<void(const MediaDownload& file)> download;
  std::function<void(const std::u16string& link)> storePage;  // a page address, queued
};

// Runs the filter passes and the routing pass over `links`, which ends all empty.
void routeLinks(PageLinks& links, const MediaChoice& choice, RecentMediaLinks& recent, const LinkRoutes& routes,
                EventPump& events);

}  // namespace harvalo
