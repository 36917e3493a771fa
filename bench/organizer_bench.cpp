// Figure for seiri: a store of 120001 realistic addresses, about half visited, thinned by the real
// program under Qt's offscreen platform; the time from its start to the start of the crawler (a
// stand-in that notes the moment it runs).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "address_corpus.h"
#include "file.h"
#include "store_check.h"
#include "url_store.h"

using namespace harvalo;

int main(int argc, char** argv) {
  const std::string programs = argc > 1 ? argv[1] : HARVALO_PROGRAM_FOLDER;
  std::string folder = (std::filesystem::temp_directory_path() / "harvalo-seiri-bench-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return 1;

  // The store: addresses as a crawl meets them, the older half visited.
  {
    UrlStore store;
    store.openStore(folder);
    std::vector<std::u16string> corpus = bench::makeAddressCorpus(400000, 7);
    for (const auto& address : corpus) {
      if (store.recordCount() >= 120001) break;
      store.insertUrl(address, store.recordCount() < 60000 ? u"1" : u"0", nullptr, nullptr);
    }
  }
  std::filesystem::copy_file(programs + "/seiri", folder + "/seiri");
  {
    std::ofstream standIn(folder + "/Harvalo");
    standIn << "#!/bin/sh\ndate +%s.%N > \"$(dirname \"$0\")/crawler-started\"\n";
  }
  std::filesystem::permissions(folder + "/Harvalo", std::filesystem::perms::owner_all);

  auto start = std::chrono::system_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execl((folder + "/seiri").c_str(), "seiri", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  for (int i = 0; i < 200 && !std::filesystem::exists(folder + "/crawler-started"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  double startedAt = 0;
  std::ifstream(folder + "/crawler-started") >> startedAt;
  double began = std::chrono::duration<double>(start.time_since_epoch()).count();
  StoreCheck check = checkStore(joinPath(folder, "keyurl.dat"));
  std::printf("seiri on 120001 records (60000 visited): %.2f s from its start to the crawler's start; "
              "new store %d records (%d queued), %s\n",
              startedAt - began, check.records, check.queued, check.whole() ? "whole" : "damaged");
  std::filesystem::remove_all(folder);
  return 0;
}
