// Running the real programs in tests (see program_runner.h).
#include "program_runner.h"

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "settings_file.h"

namespace harvalo::testing {

void installProgram(const std::string& folder, const std::string& name) {
  // Without overwrite_existing, copy_file throws when the folder already holds a file of that
  // name, so a program could not be installed twice into one folder.
  std::filesystem::copy_file(std::string(HARVALO_PROGRAM_FOLDER) + "/" + name, folder + "/" + name,
                             std::filesystem::copy_options::overwrite_existing);
}

void installCrawler(const std::string& folder, const std::string& downloads, const std::u16string& floorKb,
                    const std::string& reserved) {
  installProgram(folder, "Harvalo");
  std::filesystem::create_directories(downloads);
  CrawlerSettings settings = defaultSettings(downloads, u"01-23-2004");
  settings.sizeFloorKb = floorKb;
  writeSettings(folder, settings);
  // Three CR LF line ends make three lines, the address and two blank ones; a file with fewer
  // lines cannot be read as reservations. The temporary stream closes at the end of the statement,
  // so the file is complete on return.
  std::ofstream(folder + "/yoyaku.txt", std::ios::binary) << reserved << "\r\n\r\n\r\n";
}

void generateSite(const std::string& folder, int port, int pages, int seed) {
  const std::string command = "python3 '" HARVALO_SITE_GENERATOR "' --out '" + folder + "' --pages " +
                              std::to_string(pages) + " --port " + std::to_string(port) + " --seed " +
                              std::to_string(seed) + " > /dev/null";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("the site generator failed");
}

void installStandIn(const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name;
  std::ofstream out(path, std::ios::trunc);
  out << "#!/bin/sh\nprintf '%s\\n' '" << name << "' >> \"$(dirname \"$0\")/started.txt\"\n";
  // Closing writes the script out before it can be started; Linux also refuses to execute a file
  // still open for writing.
  out.close();
  std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec);
}

std::vector<std::string> startedStandIns(const std::string& folder) {
  std::vector<std::string> names;
  std::ifstream in(folder + "/started.txt");
  std::string line;
  while (std::getline(in, line)) names.push_back(line);
  return names;
}

// Forks, and the child becomes the program through execl. A failure in the child reaches the
// caller only as an exit code: 126 when the folder cannot be entered, 127 when the program cannot
// be executed. The child leaves by _exit, so the test's exit handlers and buffered output do not
// run a second time.
int startProgramProcess(const std::string& folder, const std::string& name, const Environment& environment) {
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const char* proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) {
      unsetenv(proxy);
    }
    setenv("NO_PROXY", "*", 1);
    setenv("no_proxy", "*", 1);
    // Set last, so a caller's variable replaces one the runner has just set.
    for (const auto& [variable, value] : environment) setenv(variable.c_str(), value.c_str(), 1);
    const std::string path = folder + "/" + name;
    execl(path.c_str(), name.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

ProgramRun waitForProgram(int pid, double timeLimitSeconds) {
  ProgramRun run;
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    int status = 0;
    struct rusage usage {};
    // wait4 both reaps the child and reports its resource use, which gives the peak memory.
    // WNOHANG lets the loop keep checking the time.
    pid_t done = wait4(pid, &status, WNOHANG, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (done == pid) {
      run.ended = true;
      // Death by a signal is reported the shell's way: SIGKILL, signal 9, gives 137.
      run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      run.peakMemoryKb = usage.ru_maxrss;
      return run;
    }
    // Checked only after wait4, so a program found ended counts as ended even past the limit. A
    // killed one is reaped by the blocking waitpid and keeps exitCode -1.
    if (run.seconds > timeLimitSeconds) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Gives true once for a process: that call reaps it, and later calls find no such child and return
// false.
bool programHasEnded(int pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

std::vector<int> processesIn(const std::string& folder) {
  std::vector<int> pids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    std::string exe = std::filesystem::read_symlink(entry.path() / "exe", error).string();
    // The added slash keeps a folder "/tmp/a" from matching programs in "/tmp/ab".
    if (!error && exe.rfind(folder + "/", 0) == 0) pids.push_back(std::stoi(name));
  }
  return pids;
}

bool waitUntilNoneRunIn(const std::string& folder, double timeLimitSeconds) {
  auto start = std::chrono::steady_clock::now();
  while (!processesIn(folder).empty()) {
    // Children that ended but were started by a process that is gone are reaped by init; ours
    // (started with fork) are reaped here.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > timeLimitSeconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void killProcessesIn(const std::string& folder) {
  // The signals go to the processes listed at this moment, and SIGKILL does not wait for them to
  // die, hence the wait that follows.
  for (int pid : processesIn(folder)) kill(pid, SIGKILL);
  waitUntilNoneRunIn(folder, 10);
}

ProgramRun runProgram(const std::string& folder, const std::string& name, double timeLimitSeconds,
                      const Environment& environment) {
  return waitForProgram(startProgramProcess(folder, name, environment), timeLimitSeconds);
}

}  // namespace harvalo::testing
