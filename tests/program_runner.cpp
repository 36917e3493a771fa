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
#ifdef __linux__
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#endif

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

namespace {

#ifdef __linux__
// Brings the namespace's loopback up.
bool loopbackUp() {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return false;
  ifreq request{};
  std::snprintf(request.ifr_name, IFNAMSIZ, "lo");
  bool up = ioctl(s, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
  up = up && ioctl(s, SIOCSIFFLAGS, &request) == 0;
  close(s);
  return up;
}

// A resolver on 127.0.0.1:53 that answers every question "no such name" (NXDOMAIN), until its
// parent ends.
bool startResolverOfNoNames() {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return false;
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(53);
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return false;
  const pid_t resolver = fork();
  if (resolver < 0) return false;
  if (resolver > 0) {
    close(s);
    return true;
  }
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  for (;;) {
    unsigned char packet[512];
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    const ssize_t got = recvfrom(s, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (got < 12) continue;
    packet[2] = static_cast<unsigned char>(0x80 | (packet[2] & 0x79));  // an answer, to the question's opcode
    packet[3] = 0x83;                                                    // recursion offered; no such name
    for (int i = 6; i < 12; ++i) packet[i] = 0;                          // no records of any kind
    sendto(s, packet, static_cast<size_t>(got), 0, reinterpret_cast<sockaddr*>(&from), fromSize);
  }
}

// In the child, before the program starts: its own network, and for the loopback only its own
// resolv.conf naming the resolver above. False when it cannot be made.
bool enterOwnNetwork(OwnNetwork network, const std::string& folder) {
  if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) return false;
  if (network == OwnNetwork::kNone) return true;
  if (!loopbackUp() || !startResolverOfNoNames()) return false;
  const std::string conf = folder + "/.resolv.conf";
  std::ofstream(conf) << "nameserver 127.0.0.1\noptions attempts:1 timeout:1\n";
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
}
#endif

int startChild(const std::string& folder, const std::string& name, const Environment& environment,
               const OwnNetwork* network) {
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
#ifdef __linux__
    if (network != nullptr && !enterOwnNetwork(*network, folder)) _exit(125);
#else
    if (network != nullptr) _exit(125);
#endif
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const char* proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) {
      unsetenv(proxy);
    }
    setenv("NO_PROXY", "*", 1);
    setenv("no_proxy", "*", 1);
    for (const auto& [variable, value] : environment) setenv(variable.c_str(), value.c_str(), 1);
    const std::string path = folder + "/" + name;
    execl(path.c_str(), name.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

}  // namespace

int startProgramProcess(const std::string& folder, const std::string& name, const Environment& environment) {
  return startChild(folder, name, environment, nullptr);
}

int startProgramProcessIn(OwnNetwork network, const std::string& folder, const std::string& name,
                          const Environment& environment) {
  return startChild(folder, name, environment, &network);
}

bool canMakeOwnNetwork() {
#ifdef __linux__
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) _exit(unshare(CLONE_NEWNET | CLONE_NEWNS) == 0 ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#else
  return false;
#endif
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
