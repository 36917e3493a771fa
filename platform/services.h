// The services that every program takes from its platform, one small interface each, so that the
// data files and the crawler's engine can be driven without a display (see scripted_platform.h).
#pragma once

#include <string>

#include "network_wait.h"
#include "steady_clock.h"

namespace harvalo {

// Lets the window handle the clicks, key presses, paint requests and closes that are waiting, on
// the caller's thread, then returns. Cheap enough to call at every character of a page.
class EventPump {
 public:
  virtual ~EventPump() = default;
  virtual void yieldEvents() = 0;
};

// The platform's clock, in the three forms the programs read it: the steady milliseconds that waits
// and limits count in (steady_clock.h), the date and time of day the crawl's pauses and file names
// use, and the calendar time a server's Retry-After date is read against.
class Clock : public SteadyClock {
 public:
  // Today's date as "MM-DD-YYYY".
  virtual std::u16string todayText() = 0;
  // The time of day in seconds since midnight (with a fraction), for measuring a pause.
  virtual double secondsNow() = 0;
  // Seconds since 1970-01-01 UTC.
  virtual double unixSeconds() = 0;
  // The seconds since `start` (an earlier secondsNow), right also across midnight.
  double secondsSince(double start) {
    const double seconds = secondsNow() - start;
    return seconds < 0 ? seconds + 86400.0 : seconds;
  }
};

class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  // Starts the program `name` (the platform's executable suffix is added) from `folder`, in a
  // normal window, without arguments and without waiting. A missing program file throws
  // Failure(kFileNotFound); a program that exists but cannot be started throws another Failure.
  virtual void startProgram(const std::string& folder, const std::string& name) = 0;
};

// The icon of a message box: the error icon for a failure, the information icon for a message that
// tells and reports none.
enum class MessageIcon { kError, kInformation };
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // A modal box with `icon` and one OK button; returns when the user has dismissed it.
  virtual void showMessage(const std::u16string& text, const std::u16string& title, MessageIcon icon) = 0;
  // A failure's box, with the error icon.
  void messageBox(const std::u16string& text, const std::u16string& title) {
    showMessage(text, title, MessageIcon::kError);
  }
  // A box that tells and reports no failure, with the information icon.
  void informationBox(const std::u16string& text, const std::u16string& title) {
    showMessage(text, title, MessageIcon::kInformation);
  }
};

// Where a downloaded file came from, marked on the file itself as browsers mark their downloads
// (origin_mark.h): on Linux its extended attributes, on Windows its zone information.
class FileMarks {
 public:
  virtual ~FileMarks() = default;
  // Marks the file at `path` as fetched from `address`, linked from the page `referrer` (empty:
  // none). Both are addresses as they are marked, without user name, password or fragment. A
  // file system or a policy that takes no such mark leaves the file without it, in silence: a mark
  // never fails and never holds up the file.
  virtual void markOrigin(const std::string& path, const std::string& address, const std::string& referrer) = 0;
};

// How far the work the user waits for has come, shown where the desktop shows a program's progress:
// its taskbar button on Windows; its launcher entry on Linux desktops that read the launcher API
// (KDE Plasma's task manager, GNOME's docks), when the program runs from its package.
struct TaskProgress {
  enum class State {
    kNone,           // nothing shown
    kIndeterminate,  // at work, with no telling how far
    kPart,           // `part` of it done
  };
  State state = State::kNone;
  double part = 0;  // with kPart: from 0 to 1
};
class ProgressDisplay {
 public:
  virtual ~ProgressDisplay() = default;
  virtual void showProgress(const TaskProgress& progress) = 0;
};

// What the system itself knows of its network, where it keeps such a state (a desktop's network
// manager, Windows' Network List Manager).
enum class Connectivity {
  kUnknown,  // the system keeps no such state, or cannot tell
  kOnline,   // it says the machine reaches the internet
  kOffline,  // it says the machine is not connected, or only to its local network
};
class NetworkState {
 public:
  virtual ~NetworkState() = default;
  // Asked when a transfer failed for want of a network; may take a moment the first time.
  virtual Connectivity connectivity() = 0;
};

// All of a program's platform services together.
class Platform : public EventPump,
                 public Clock,
                 public ProgramStarter,
                 public MessageBoxes,
                 public NetworkState,
                 public FileMarks,
                 public ProgressDisplay {
 public:
  // Handles the events that are waiting, then lets about `milliseconds` pass without using the
  // processor (for a pause that keeps the window answering).
  virtual void idle(int milliseconds) = 0;
  // The one way a program waits for something to happen: handles the window's events that are
  // waiting; when there were none, blocks without using the processor until a window event comes,
  // `network` has news (network_wait.h) or `timeoutMs` has passed (-1: no time but the network's),
  // and handles the window's events that came. Returns at once when the network is ready.
  virtual void waitForEvents(const NetworkWait& network, int timeoutMs) = 0;
};

// The executable file name of a program on this platform ("sinki", or "sinki.exe" on Windows).
std::string executableName(const std::string& program);

}  // namespace harvalo
