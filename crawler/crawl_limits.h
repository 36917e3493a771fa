// The limits of the crawl's transfers and memory, with their defaults: the transfers in flight in
// all and at one server, the pages fetched ahead, the records looked down the queue, the bytes of
// bodies held, and the longest page and download. The scheduler, the pages ahead, the downloads
// and the HTTP client take theirs from here; the programs' options (crawl_options.h) change them.
//
// Every other limit stands once, where its owner stands:
//  - the HTTP client's connect, stall, speed-floor and redirect limits: HttpTimeouts, and the
//    read-ahead of a transfer, HttpClient::Library::kReadAhead (platform/http_client.h);
//  - a page's links: PageLinks::kCapacity (reading/page_links.h), a classic link's length
//    (reading/link_extraction.cpp), an address of today's web (reading/todays_links.cpp);
//  - a server's manners: ServerManners' slow-down and crawl-delay caps (server_manners.h), a
//    robots.txt's size (RobotsRules::kMostBytes, reading/robots_rules.h), a stylesheet's size
//    (Stylesheets::kMostBytes);
//  - the typing pause, the longest typing wait and the end shown: Crawler (crawler.h);
//  - names: a name's bytes (kLongestNameBytes, reading/readable_name.h), the numbered names tried
//    (kMostNumberedNames, download_place.h), the part files' names (file_download.cpp);
//  - the bytes that tell a file's kind (kMediaHeadBytes, reading/media_kinds.h) and a page's
//    encoding (kPrescanBytes, reading/page_encoding.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "http_client.h"

namespace harvalo {

// Built by name (CrawlLimits().withMaxDownloadBytes(1 << 20)), never by position.
struct CrawlLimits {
  CrawlLimits() noexcept {}
  // A page body longer than this is cut here and the transfer ended (a stream behind a page
  // address would otherwise fill the memory), fetched ahead or at its turn.
  size_t maxPageBytes = size_t{32} << 20;
  // A download that grows past this (a stream behind a video address) is abandoned.
  int64_t maxDownloadBytes = int64_t{2} << 30;
  // Transfers in flight at once, in all and to one server. With one, the crawl fetches one
  // address at a time and fetches no page ahead: the reference that every crawl's files equal.
  // The scheduler counts a transfer at the server it asks; the HTTP client counts the same limit
  // per server again where redirects lead (httpTimeouts).
  int transfers = 8;
  int transfersPerServer = 4;
  // Pages of the next queued records fetched ahead while the page in hand is worked through: at
  // most `pagesOnTheirWay` asked for and not yet arrived (twice the places, so that a place that
  // frees during a step is taken again in that step), from at most `recordsAhead` records down the
  // queue, holding at most `aheadBytes` of bodies in all; at most `pagesAhead` pages decided and
  // waiting for the files.
  int pagesAhead = 8;
  int pagesOnTheirWay = 16;
  int recordsAhead = 64;
  size_t aheadBytes = size_t{64} << 20;

  static CrawlLimits oneAtATime() {
    CrawlLimits limits;
    limits.transfers = 1;
    limits.transfersPerServer = 1;
    return limits;
  }
  bool severalInFlight() const { return transfers > 1; }
  CrawlLimits withMaxPageBytes(size_t bytes) const { CrawlLimits l = *this; l.maxPageBytes = bytes; return l; }
  CrawlLimits withMaxDownloadBytes(int64_t bytes) const { CrawlLimits l = *this; l.maxDownloadBytes = bytes; return l; }

  // The HTTP client's time limits, with the limit per server of these.
  HttpTimeouts httpTimeouts(HttpTimeouts timeouts = {}) const {
    timeouts.connectionsPerServer = transfersPerServer;
    return timeouts;
  }
};

}  // namespace harvalo
