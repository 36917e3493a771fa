// The files a crawl leaves (see crawl_files.h).
#include "crawl_files.h"

#include <algorithm>
#include <filesystem>

namespace harvalo::testing {

// Takes a crawl's leavings as plain strings, so that two crawls can be compared member by member;
// the downloads folder has to exist, as the directory iterator throws without it.
CrawlFiles readCrawlFiles(const TempFolder& program, const std::string& downloads) {
  CrawlFiles files;
  files.store = program.exists("keyurl.dat") ? program.read("keyurl.dat") : "";
  files.pageFile = !program.exists("geturl.txt")                              ? ""
                   : std::filesystem::is_directory(program.file("geturl.txt")) ? "(a folder)"
                                                                               : program.read("geturl.txt");
  files.reservations = program.exists("yoyaku.txt") ? program.read("yoyaku.txt") : "";
  for (const auto& entry : std::filesystem::directory_iterator(program.file(downloads))) {
    const std::string name = entry.path().filename().string();
    files.downloads.emplace_back(name, program.read(downloads + "/" + name));
  }
  // The iterator gives the entries in no set order, so without the sort two equal crawls could
  // compare as different.
  std::sort(files.downloads.begin(), files.downloads.end());
  return files;
}

}  // namespace harvalo::testing
