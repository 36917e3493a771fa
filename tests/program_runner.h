// Runs the suite's real programs in a temporary program folder: copies them there, puts stand-in
// programs beside them that only record that they were started, and runs one under Qt's offscreen
// platform with no proxy, waiting for it to end.
#pragma once

#include <string>
#include <vector>

namespace harvalo::testing {

// Copies the built program `name` (from the build's program folder) into `folder`.
void installProgram(const std::string& folder, const std::string& name);

// Copies Harvalo into `folder` with settings that save into `downloads` (created when missing)
// above a size floor of `floorKb` kilobytes, and `reserved` as the first reserved address.
void installCrawler(const std::string& folder, const std::string& downloads, const std::u16string& floorKb,
                    const std::string& reserved);

// Writes a generated site of `pages` pages (bench/site/make_site.py, the same for the same seed)
// into `folder`, its absolute links pointing at a server on 127.0.0.1:`port`.
void generateSite(const std::string& folder, int port, int pages, int seed);

// Writes a stand-in program `name` into `folder` that appends its name and a line end to
// "started.txt" there.
void installStandIn(const std::string& folder, const std::string& name);

// The names recorded in "started.txt", in order.
std::vector<std::string> startedStandIns(const std::string& folder);

struct ProgramRun {
  bool ended = false;   // false: still running at the time limit, and killed
  int exitCode = -1;
  double seconds = 0;
  long peakMemoryKb = 0;  // the largest resident size the process reached
};

// Variables set for a program beside those the runner sets.
using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs `folder`/`name` with the working directory `folder` and waits at most `timeLimitSeconds`.
ProgramRun runProgram(const std::string& folder, const std::string& name, double timeLimitSeconds,
                      const Environment& environment = {});

// Starts it without waiting; returns its process id.
int startProgramProcess(const std::string& folder, const std::string& name, const Environment& environment = {});

// A network of the program's own (Linux, root only: a network namespace): none at all (its
// loopback down: every connection finds no route, every name no resolver), or its loopback only,
// where names are asked of a resolver on 127.0.0.1 that knows none (every name: "does not exist").
enum class OwnNetwork { kNone, kLoopbackOnly };
// Whether such a network can be made here.
bool canMakeOwnNetwork();
// Starts it in a network of its own; returns its process id.
int startProgramProcessIn(OwnNetwork network, const std::string& folder, const std::string& name,
                          const Environment& environment = {});
// Waits for a started process at most `timeLimitSeconds` (then kills it).
ProgramRun waitForProgram(int pid, double timeLimitSeconds);
// Whether a started process has ended (it is then reaped); does not wait.
bool programHasEnded(int pid);

// The processes whose program file lies in `folder` (started by one another, not by the test).
std::vector<int> processesIn(const std::string& folder);
// Waits until no such process runs, at most `timeLimitSeconds`; true when none is left.
bool waitUntilNoneRunIn(const std::string& folder, double timeLimitSeconds);
// Kills every such process.
void killProcessesIn(const std::string& folder);

}  // namespace harvalo::testing
