// The files a crawl leaves in its program folder, read for the tests that compare two crawls:
// the store, the page file, the reservations and the kept downloads (by name, with their bytes).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "temp_folder.h"

namespace harvalo::testing {

struct CrawlFiles {
  std::string store, pageFile, reservations;
  std::vector<std::pair<std::string, std::string>> downloads;  // name and bytes, by name
};

// The files in `program`, its downloads in its folder `downloads`. A page file that is a folder
// reads as "(a folder)", a missing file as empty.
CrawlFiles readCrawlFiles(const TempFolder& program, const std::string& downloads = "downloads");

}  // namespace harvalo::testing
