// The links of a page as today's web writes them, for the crawl with today's kinds chosen (settings
// line 7). The page comes read in its own encoding (page_encoding.h); its tags are read as a browser
// reads them (html_tags.h), and every value is made absolute as a browser makes it
// (link_resolution.h) against the page's address or its first <base href>, then formed as the URL
// Standard forms it (web_address.h: its query in the page's encoding).
//  1. Links (the entries), in page order: the href of every tag but <link>; <link rel> next, prev,
//     and alternate of an HTML page; <iframe src> and <frame src> (an embedded player's page is
//     crawled like any page); an og:video or twitter:player that is a page (its type is HTML, or
//     its path a page's).
//  2. Embedded media, in page order: the pictures and videos the page shows, one file for each,
//     never a page address. A kind kept is a video or image by today's kinds (media_kinds.h) that
//     the media option does not drop; data: and blob: values never are one. Where only a picture
//     or a video can stand, an address that names no kind at all (namesNoKind) is taken too, for
//     its first bytes to decide.
//     - img, video, embed, object, and source inside video or picture give the largest candidate
//       of their srcset or data-srcset (by its "w" descriptor, else its "x", a candidate without
//       one being "1x") that is a kind kept; else the first of data-src, data-lazy-src, src (data
//       for object) that is one. A picture gives one file (its img's, else its first source's), a
//       video its own or its first source's; a source anywhere else (audio) gives nothing.
//     - Full sizes: the first of data-full, data-full-src, data-zoom-image, data-large,
//       data-large-src, data-hd, data-highres, data-original (for a video data-video-src, data-full,
//       data-full-src, data-hd, data-highres) on the img or video, then its picture, its <a>, its
//       <figure>, gives the one file in place of what is shown, and in place of the <a href> too.
//     - A picture or video inside an <a> whose href is itself a file of the same kind is its
//       thumbnail, and is passed over: the link gives the full-size file.
//     - <video poster> is a picture; <link rel> icon, apple-touch-icon, image_src and preload
//       as=image a picture of its kind; og:image (with its :url and :secure_url, one picture),
//       twitter:image, og:video and twitter:player:stream, keyed by property= or name=; the image
//       and contentUrl of the page's JSON-LD (structured_data.h, its queries in UTF-8).
//     - CSS: url() and image-set() (its largest resolution of a kind kept) in style attributes and
//       <style> (css_reader.h, queries in UTF-8); <link rel=stylesheet> and a <style>'s @import
//       are stylesheets, whose pictures are read once fetched and stand at their place.
//     - Any other data-* value of any element, and the lazy forms (data-src, data-srcset …) of any
//       element, that is a kind kept by its suffix.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "page_encoding.h"
#include "page_links.h"
#include "settings_file.h"
#include "srcset.h"

namespace harvalo {

class EventPump;

// Fills `links` from the page, read in its encoding, for the page at `pageUrl`; `mediaOption` as in
// the settings (1 drops videos, 2 drops images).
void extractTodaysLinks(const PageText& page, std::u16string_view pageUrl, MediaOption mediaOption, PageLinks& links,
                        EventPump& events);

// What a stylesheet at `sheetAddress` (its ASCII address after redirects) draws: its pictures of a
// kind kept (or of no kind), its addresses joined against its own and formed with UTF-8 queries,
// and its @import as stylesheets, in its order.
std::vector<EmbeddedLink> stylesheetLinks(std::u16string_view css, std::u16string_view sheetAddress,
                                          MediaOption mediaOption, EventPump& events);

}  // namespace harvalo
