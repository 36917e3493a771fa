// The files a crawl leaves (see crawl_files.h).
#include "crawl_files.h"

#include <algorithm>
#include <filesystem>

#include "file.h"

namespace harvalo::testing {

CrawlFiles readCrawlFiles(const TempFolder& program, const std::string& downloads) {
  CrawlFiles files;
  files.store = program.exists("keyurl.dat") ? program.read("keyurl.dat") : "";
  files.pageFile = !program.exists("geturl.txt")                              ? ""
                   : std::filesystem::is_directory(program.file("geturl.txt")) ? "(a folder)"
                                                                               : program.read("geturl.txt");
  files.reservations = program.exists("yoyaku.txt") ? program.read("yoyaku.txt") : "";
  // Names in UTF-8 on every platform (a kept name may be Japanese): the programs' own file functions.
  const std::string folder = program.file(downloads);
  for (const std::string& name : folderEntries(folder)) files.downloads.emplace_back(name, readWholeFile(joinPath(folder, name)));
  std::sort(files.downloads.begin(), files.downloads.end());
  return files;
}

}  // namespace harvalo::testing
