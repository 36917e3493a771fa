// The stylesheets of a run (see stylesheets.h).
#include "stylesheets.h"

#include <algorithm>

#include "cp932.h"
#include "css_reader.h"
#include "link_routing.h"
#include "todays_links.h"
#include "transfer_scheduler.h"

namespace harvalo {

bool Stylesheets::known(const std::vector<EmbeddedLink>& links, TextEncoding pageEncoding) {
  bool all = true;
  for (const EmbeddedLink& link : links) {
    if (const auto* sheet = std::get_if<StylesheetLink>(&link)) all = knownSheet(sheet->address, pageEncoding, 0) && all;
  }
  return all;
}

bool Stylesheets::knownSheet(const std::u16string& address, TextEncoding environment, int depth) {
  const std::u16string key = FetchedMedia::key(address);
  if (forgotten_.count(key) != 0) return true;
  auto found = sheets_.find(key);
  if (found == sheets_.end()) {
    ask(key, address, environment);
    return false;
  }
  Sheet& sheet = found->second;
  sheet.used = ++uses_;
  if (sheet.state == Sheet::State::kAsked) return false;
  if (sheet.state == Sheet::State::kArrived) {
    // Read here, outside the transfers' step: the window's events are processed as it reads.
    if (sheet.drawn) {
      const std::u16string css = decodeStylesheet(*sheet.body, sheet.contentType, sheet.environment);
      sheet.draws = stylesheetLinks(css, sheet.address, mediaOption_, events_);
    }
    sheet.body.reset();
    sheet.state = Sheet::State::kKnown;
    forgetTheLeastUsed();
  }
  if (depth >= kDeepestImport) return true;
  bool all = true;
  const std::vector<EmbeddedLink> draws = sheets_.at(key).draws;  // asking may forget another sheet
  for (const EmbeddedLink& link : draws) {
    if (const auto* import = std::get_if<StylesheetLink>(&link)) {
      if (FetchedMedia::key(import->address) != key) all = knownSheet(import->address, environment, depth + 1) && all;
    }
  }
  return all;
}

void Stylesheets::ask(const std::u16string& key, const std::u16string& address, TextEncoding environment) {
  Sheet& sheet = sheets_[key];
  sheet.environment = environment;
  sheet.address = address;
  sheet.body = std::make_shared<std::string>();
  sheet.used = ++uses_;
  const std::shared_ptr<std::string> body = sheet.body;
  sheet.request = transfers_.request(
      toUtf8(address), TransferScheduler::Priority::kPageInHand,
      [body](std::string_view piece) {
        body->append(piece.substr(0, kMostBytes - std::min(kMostBytes, body->size())));
        return body->size() < kMostBytes;
      },
      [this, key](const HttpResult& result) {
        auto found = sheets_.find(key);
        if (found == sheets_.end() || found->second.state != Sheet::State::kAsked) return;
        Sheet& s = found->second;
        s.state = Sheet::State::kArrived;
        s.drawn = result.answered() && isSuccessStatus(result.status);
        s.contentType = result.contentType;
        if (!result.address.empty()) s.address = fromUtf8(result.address);  // its own, after redirects
      });
}

std::vector<EmbeddedLink> Stylesheets::expanded(const std::vector<EmbeddedLink>& links) {
  std::vector<EmbeddedLink> out;
  std::set<std::u16string> within;
  expand(links, out, within, 0);
  return out;
}

void Stylesheets::expand(const std::vector<EmbeddedLink>& links, std::vector<EmbeddedLink>& out,
                         std::set<std::u16string>& within, int depth) {
  for (const EmbeddedLink& link : links) {
    if (out.size() >= PageLinks::kCapacity) return;
    const auto* sheet = std::get_if<StylesheetLink>(&link);
    if (sheet == nullptr) {
      out.push_back(link);
      continue;
    }
    const std::u16string key = FetchedMedia::key(sheet->address);
    auto found = sheets_.find(key);
    if (found == sheets_.end() || found->second.state != Sheet::State::kKnown || depth > kDeepestImport ||
        within.count(key) != 0) {
      continue;  // forgotten, too deep, or a stylesheet inside itself
    }
    within.insert(key);
    expand(found->second.draws, out, within, depth + 1);
    within.erase(key);
  }
}

void Stylesheets::forgetTheLeastUsed() {
  while (sheets_.size() > kMostKept) {
    auto least = sheets_.end();
    for (auto it = sheets_.begin(); it != sheets_.end(); ++it) {
      if (it->second.state == Sheet::State::kKnown && (least == sheets_.end() || it->second.used < least->second.used)) {
        least = it;
      }
    }
    if (least == sheets_.end()) return;
    forgotten_.insert(least->first);
    sheets_.erase(least);
  }
}

}  // namespace harvalo
