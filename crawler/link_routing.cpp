// Link filters and routing (see link_routing.h).
#include "link_routing.h"

#include "cp932.h"
#include "formats.h"
#include "services.h"
#include "settings_file.h"
#include "text.h"
#include "web_address.h"

namespace harvalo {
namespace {

constexpr std::array<std::u16string_view, 5> kDroppedSuffixes1 = {u".rar", u".txt", u".gif", u".pdf", u".zip"};
constexpr std::array<std::u16string_view, 8> kDroppedSuffixes2 = {u".wma", u".mp3", u".wav", u".aif",
                                                                  u".cab", u".CAB", u".exe", u".EXE"};
// With today's kinds chosen, a link whose path ends in ".gif" in any case is discarded too.
constexpr std::u16string_view kGif = u".gif";

template <size_t N>
bool endsWithAny(std::u16string_view link, const std::array<std::u16string_view, N>& suffixes) {
  for (auto suffix : suffixes) {
    if (endsWith(link, suffix)) return true;
  }
  return false;
}

// The excluded texts in the order of their passes; texts of one pass are tried together.
std::vector<std::vector<std::u16string_view>> excludedTextPasses() {
  std::vector<std::vector<std::u16string_view>> passes;
  // Sites are picked by index, 0 to 6 here and 7, 8 and 9 below, so an entry added to
  // kExcludedSites filters nothing until it gets a pass here.
  for (size_t i = 0; i < 7; ++i) passes.push_back({kExcludedSites[i]});
  passes.push_back({u"softcore"});
  passes.push_back({kExcludedSites[7]});
  passes.push_back({kExcludedSites[8]});
  passes.push_back({u"gay", u"Gay"});
  passes.push_back({u"gay/"});
  passes.push_back({u"/gay"});
  passes.push_back({kExcludedSites[9]});
  for (const char16_t* text : {u"setup.", u"php?", u"cgi?", u"php3?", u"cgi-bin", u"yahoo", u"windows",
                               u"microsoft", u".msn."}) {
    passes.push_back({text});
  }
  return passes;
}

template <typename Discard>
void filterPass(PageLinks& links, EventPump& events, Discard discard) {
  for (size_t j = 0; j < links.count; ++j) {
    std::u16string& link = links.entries[j];
    if (!link.empty() && discard(link)) link.clear();
    events.yieldEvents();
  }
  for (EmbeddedLink& embedded : links.embedded) {
    if (auto* media = std::get_if<MediaLink>(&embedded); media != nullptr && !media->address.empty() &&
                                                          discard(media->address)) {
      media->address.clear();
    }
  }
}

// Unused slots are empty strings; they match nothing because routeLinks skips empty links first.
bool isRecent(const std::array<std::u16string, 4>& window, const std::u16string& link) {
  for (const auto& entry : window) {
    if (entry == link) return true;
  }
  return false;
}

void pushRecent(std::array<std::u16string, 4>& window, const std::u16string& link) {
  // Moves from the oldest end, so no entry is overwritten before it has been passed on; the fourth
  // drops out.
  for (size_t i = window.size() - 1; i > 0; --i) window[i] = std::move(window[i - 1]);
  window[0] = link;
}

}  // namespace

std::u16string FetchedMedia::key(const std::u16string& link) {
  return fromUtf8(comparedForm(toUtf8(link)));
}

bool FetchedMedia::contains(const std::u16string& link) const {
  auto found = log_->at.find(key(link));
  return found != log_->at.end() && found->second < size_;
}

void FetchedMedia::add(const std::u16string& address) {
  const std::u16string link = key(address);
  // What the log holds past this copy was routed by a crawl gone back before it.
  Log& log = *log_;
  while (log.order.size() > size_) {
    auto found = log.at.find(log.order.back());
    if (found != log.at.end() && found->second >= size_) log.at.erase(found);
    log.order.pop_back();
  }
  log.at.emplace(link, log.order.size());
  log.order.push_back(link);
  ++size_;
}

namespace {

// The filter passes: the suffixes dropped, then the texts excluded, each over every link.
void filterLinks(PageLinks& links, const MediaChoice& choice, EventPump& events) {
  filterPass(links, events, [&choice](std::u16string_view link) {
    return endsWithAny(link, kDroppedSuffixes1) || (choice.todaysKinds && endsWithIgnoringCase(linkPath(link), kGif));
  });
  filterPass(links, events, [](std::u16string_view link) { return endsWithAny(link, kDroppedSuffixes2); });
  static const auto passes = excludedTextPasses();
  for (const auto& texts : passes) {
    filterPass(links, events, [&texts](std::u16string_view link) {
      for (auto text : texts) {
        if (link.find(text) != std::u16string_view::npos) return true;
      }
      return false;
    });
  }
}

// Today's kinds: a linked file is downloaded once in a run, whichever page links it; a stream's
// playlist is a video, fetched as one file, never a page. False for a link that is no file.
bool routeTodaysFile(const std::u16string& link, TextEncoding encoding, const std::optional<MediaMatch>& media,
                     const MediaChoice& choice, RecentMediaLinks& recent, const LinkRoutes& routes, EventPump& events) {
  const bool stream = namesAStream(link);
  if (!stream && !media) return false;
  const bool video = stream || media->kind == MediaKind::kVideo;
  if (!recent.fetched.contains(link) && choice.mediaOption != (video ? kDropVideo : kDropImage)) {
    routes.download(MediaDownload{link, encoding, std::nullopt, stream});
    recent.fetched.add(link);
  }
  events.yieldEvents();
  return true;
}

// One link of the page, in its order: a file downloaded (once in a run with today's kinds; else
// unless among the last four of its kind), a page stored.
void routeLink(const std::u16string& link, TextEncoding encoding, const MediaChoice& choice, RecentMediaLinks& recent,
               const LinkRoutes& routes, EventPump& events) {
  const std::optional<MediaMatch> media = mediaKindOf(link, choice.todaysKinds);
  if (choice.todaysKinds && routeTodaysFile(link, encoding, media, choice, recent, routes, events)) return;
  const bool video = media && media->kind == MediaKind::kVideo;
  const bool image = media && media->kind == MediaKind::kImage;
  if (video && !isRecent(recent.videos, link)) {
    if (choice.mediaOption != kDropVideo) routes.download(MediaDownload{link, TextEncoding::kUtf8, std::nullopt});
    pushRecent(recent.videos, link);
    events.yieldEvents();
  }
  events.yieldEvents();
  if (image && !isRecent(recent.images, link)) {
    if (choice.mediaOption != kDropImage) routes.download(MediaDownload{link, TextEncoding::kUtf8, std::nullopt});
    pushRecent(recent.images, link);
  }
  // Today's web: an address cut to the store's field would name another page.
  if (!video && !image && !(choice.todaysKinds && link.size() > kUrlWidth)) routes.storePage(link);
}

// A picture or video the page shows (today's web): a file only, once in a run.
void routeEmbedded(const EmbeddedLink& embedded, const MediaChoice& choice, RecentMediaLinks& recent,
                   const LinkRoutes& routes, EventPump& events) {
  const MediaLink* file = std::get_if<MediaLink>(&embedded);
  if (file == nullptr || file->address.empty() || recent.fetched.contains(file->address)) return;
  MediaDownload download{file->address, file->queryEncoding, std::nullopt, file->stream};
  std::optional<MediaKind> kind;
  if (file->stream) {
    kind = MediaKind::kVideo;
  } else if (const std::optional<MediaMatch> media = mediaKindOf(file->address, true)) {
    kind = media->kind;
  } else if (file->place && namesNoKind(file->address)) {
    kind = file->place;
    download.byContent = file->place;
  }
  if (!kind || choice.mediaOption == (*kind == MediaKind::kVideo ? kDropVideo : kDropImage)) return;
  routes.download(download);
  recent.fetched.add(file->address);
  events.yieldEvents();
}

}  // namespace

void routeLinks(PageLinks& links, const MediaChoice& choice, RecentMediaLinks& recent, const LinkRoutes& routes,
                EventPump& events) {
  filterLinks(links, choice, events);
  for (size_t j = 0; j < links.count; ++j) {
    std::u16string link;
    link.swap(links.entries[j]);
    if (!link.empty()) routeLink(link, links.encoding, choice, recent, routes, events);
  }
  for (const EmbeddedLink& embedded : links.embedded) routeEmbedded(embedded, choice, recent, routes, events);
  links.embedded.clear();
}

}  // namespace harvalo
