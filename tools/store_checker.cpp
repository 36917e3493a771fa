// harvalo-store-check: checks a URL store file (keyurl.dat) and tells what it holds: whole
// records, one search tree from record 1 with every link pointing forward, the search order kept,
// no address stored twice. With --mend it first links a last record that a crash left unlinked,
// as the crawler does at its start. Exit status 0 for a whole store, 1 for a damaged one, 2 when
// the file cannot be read.
#include <cstdio>
#include <cstring>
#include <string>

#include "failure.h"
#include "file.h"
#include "store_check.h"
#include "url_store.h"

int main(int argc, char** argv) {
  std::string path = "keyurl.dat";
  bool mend = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mend") == 0) {
      mend = true;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("usage: harvalo-store-check [--mend] [keyurl.dat]\n");
      return 0;
    } else {
      path = argv[i];
    }
  }
  if (!harvalo::fileExists(path)) {
    std::fprintf(stderr, "cannot check %s: there is no such file\n", path.c_str());
    return 2;
  }
  try {
    if (mend) {
      harvalo::UrlStore store;
      store.openFile(path);
      if (store.repairLastInsertion()) std::printf("mended: linked record %d into the tree\n", store.recordCount());
      store.closeStore();
    }
    harvalo::StoreCheck check = harvalo::checkStore(path, 50);
    std::printf("%s: %d records (%lld bytes), %d queued, first queued record %d\n", path.c_str(), check.records,
                static_cast<long long>(check.fileLength), check.queued, check.firstQueued);
    std::printf("tree depth: mean %.1f, max %d\n", check.meanDepth, check.maxDepth);
    for (const auto& problem : check.problems) std::printf("problem: %s\n", problem.c_str());
    std::printf("%s\n", check.whole() ? "the store is whole" : "the store is damaged");
    return check.whole() ? 0 : 1;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "cannot check %s: %s\n", path.c_str(), failure.what());
    return 2;
  }
}
