// harvalo-store-check: checks a URL store file (keyurl.dat) and tells what it holds: whole
// records, one search tree from record 1 with every link pointing forward, the search order kept,
// no address stored twice. Without a file named, it checks keyurl.dat in the current folder, or in
// the data folder when HARVALO_HOME names one (as the installed package's launcher does). With
// --mend it first cuts the bytes past the last whole record and links a last record that a crash
// left unlinked, as the crawler does at its start. It holds the store's lock (keyurl.lock beside
// the store) while it reads and mends, so that no program of the suite writes the store meanwhile.
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

#include "win32_text.h"
#endif

#include "data_folder.h"
#include "failure.h"
#include "file.h"
#include "formats.h"
#include "store_check.h"
#include "store_lock.h"
#include "url_store.h"

namespace {

// The program's arguments in UTF-8. On Windows they are taken as wide text, so that a path with
// characters outside the local code page (Japanese on a Western system, say) is found.
std::vector<std::string> arguments(int argc, char** argv) {
  std::vector<std::string> list;
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; wide != nullptr && i < count; ++i) list.push_back(harvalo::utf8Path(wide[i]));
  LocalFree(wide);
#else
  for (int i = 1; i < argc; ++i) list.emplace_back(argv[i]);
#endif
  return list;
}

}  // namespace

// The exit statuses, as --help and the README give them.
constexpr int kWhole = 0, kDamaged = 1, kCannotRead = 2, kHeld = 3;

constexpr const char* kUsage =
    "usage: harvalo-store-check [--mend] [keyurl.dat]\n"
    "Checks a URL store; --mend first cuts a record left in part and links a last record a crash left\n"
    "unlinked. It takes the store's lock (keyurl.lock beside it) for the check and the mending.\n"
    "exit status: 0 the store is whole, 1 it is damaged, 2 it cannot be read (or, with --mend, its lock\n"
    "file cannot be used), 3 another program (Harvalo, sinki, seiri or another checker) holds the store:\n"
    "check it again when that program has ended.\n";

int main(int argc, char** argv) {
  std::string path = harvalo::hasOwnDataFolder() ? harvalo::joinPath(harvalo::dataFolder(), harvalo::kStoreFileName)
                                                   : harvalo::kStoreFileName;
  bool mend = false;
  for (const std::string& argument : arguments(argc, argv)) {
    if (argument == "--mend") {
      mend = true;
    } else if (argument == "--help" || argument == "-h") {
      std::printf("%s", kUsage);
      return 0;
    } else {
      path = argument;
    }
  }
  if (!harvalo::fileExists(path)) {
    std::fprintf(stderr, "cannot check %s: there is no such file\n", path.c_str());
    return kCannotRead;
  }
  // The store's lock. A store in a place where no lock file can be made (a read-only copy) is
  // checked all the same, since nothing writes it there; it is never mended without the lock.
  harvalo::FileLock lock;
  const std::string folder = harvalo::parentFolder(harvalo::absolutePath(path));
  try {
    if (!harvalo::tryLockStore(lock, folder, harvalo::kCheckerProgram)) {
      const std::string holder = harvalo::storeHolder(folder);
      std::fprintf(stderr, "cannot check %s now: %s holds the store; check it when that program has ended\n",
                   path.c_str(), holder.empty() ? "another program" : holder.c_str());
      return kHeld;
    }
  } catch (const harvalo::Failure& failure) {
    const bool noLockCanBeMade = failure.mendable() == harvalo::Mendable::kNoPermission ||
                                 failure.mendable() == harvalo::Mendable::kReadOnly;
    if (mend || !noLockCanBeMade) {
      std::fprintf(stderr, "cannot check %s: its lock file %s cannot be used (%s)\n", path.c_str(),
                   failure.place().c_str(), failure.point().c_str());
      return kCannotRead;
    }
    std::printf("note: no lock file can be made beside %s; checked without the lock\n", path.c_str());
  }
  try {
    if (mend) {
      harvalo::UrlStore store;
      store.openFile(path);
      if (store.cutPartialRecord()) std::printf("mended: cut the bytes past the last whole record\n");
      if (store.repairLastInsertion()) std::printf("mended: linked record %d into the tree\n", store.recordCount());
      store.closeStore();
    }
    harvalo::StoreCheck check = harvalo::checkStore(path, 50);
    std::printf("%s: %d records (%lld bytes), %d queued, first queued record %d\n", path.c_str(), check.records,
                static_cast<long long>(check.fileLength), check.queued, check.firstQueued);
    std::printf("tree depth: mean %.1f, max %d\n", check.meanDepth, check.maxDepth);
    for (const auto& problem : check.problems) std::printf("problem: %s\n", problem.c_str());
    std::printf("%s\n", check.whole() ? "the store is whole" : "the store is damaged");
    return check.whole() ? kWhole : kDamaged;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "cannot check %s: %s\n", path.c_str(), failure.what());
    return kCannotRead;
  }
}
