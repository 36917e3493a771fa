// The platform services on the Win32 API: event processing for long work on the window's thread
// (the message loop, throttled as on Qt), the error message box, program start, the clock, and the
// helpers that all windows of the suite share (twips at the monitor's resolution, the font).
#pragma once

#include <windows.h>
#include <shobjidl.h>

#include <cstdint>
#include <string>

#include "services.h"
#include "throttled_event_pump.h"

namespace harvalo {

class Win32Platform : public Platform {
 public:
  Win32Platform();

  void yieldEvents() override { pump_.yieldEvents(); }
  void showMessage(const std::u16string& text, const std::u16string& title, MessageIcon icon) override;
  void startProgram(const std::string& folder, const std::string& name) override;
  std::u16string todayText() override;
  double secondsNow() override;
  int64_t steadyNs() override { return systemSteadyNs(); }
  double unixSeconds() override;
  void idle(int milliseconds) override;
  void waitForEvents(const NetworkWait& network, int timeoutMs) override;
  // The Network List Manager's connectivity (INetworkListManager::GetConnectivity); unknown when
  // the service cannot be reached.
  Connectivity connectivity() override;
  // The taskbar button's progress (ITaskbarList3), for the window given to setWindow.
  void showProgress(const TaskProgress& progress) override;
  // The file's zone information (origin_mark.h).
  void markOrigin(const std::string& path, const std::string& address, const std::string& referrer) override;

  // The owner of message boxes.
  void setWindow(HWND window) { window_ = window; }

 private:
  // Blocks until a message comes, the network's signal is set or `timeoutMs` passes, then handles
  // the messages.
  void waitUntil(const NetworkWait& network, int timeoutMs);

  ThrottledEventPump pump_;
  HWND window_ = nullptr;
  ITaskbarList3* taskbar_ = nullptr;  // asked for at the first progress; null where there is none
  bool taskbarAsked_ = false;
};

// Handles every message waiting for this thread's windows (keyboard navigation included), then
// returns how many it handled.
int processWindowMessages();
// Runs the message loop until the thread's last window is gone (WM_QUIT); returns its exit code.
int runMessageLoop();

// Pixels for a length in twips (1/1440 inch) at the resolution of the monitor that shows `window`:
// 15 twips are one pixel at 96 dots per inch.
int twipsToPixels(HWND window, int twips);
// Places a control at a rectangle given in twips within its window.
void placeInTwips(HWND control, int left, int top, int width, int height);
// Sizes a window so that its client area is `width` by `height` twips.
void sizeClientInTwips(HWND window, int width, int height);

// "MS UI Gothic", 9 points, Japanese character set, at the window's resolution (Windows
// substitutes a Japanese font where that one is missing). The font lives as long as the program.
HFONT japaneseUiFont(HWND window);
// Gives `window` and every control in it the font.
void useFont(HWND window, HFONT font);
// The width in pixels of `text` drawn in `font` on the screen of `window`.
int textWidth(HWND window, HFONT font, const std::wstring& text);
// The width of the title bar a top-level window of `window`'s resolution needs to show `caption`
// whole in the system's caption font, beside its small icon and three caption buttons, as a width of
// its client area (the frame's borders lie beside it); 0 where the system does not say.
int captionClientWidth(HWND window, const std::wstring& caption);

// Draws an owner-drawn label (SS_OWNERDRAW): its text in its font, wrapped to its width the
// Japanese way (line_wrap.h), from its top left, on the colour of dialogs. Windows' own labels
// break only at blanks, and cut a Japanese word where none comes soon enough.
void drawWrappedLabel(const DRAWITEMSTRUCT& item);

// Window text to and from the programs' UTF-16 text.
std::wstring wideText(const std::u16string& text);
std::u16string windowText(HWND window);

// The suite's icon, from the program's resources.
HICON suiteIcon(int size);

// A program's window: registers the class `className` (the suite's icon, the colour of dialogs)
// and creates a top-level window of it with `caption` and `style`; `procedure` finds `self` with
// windowOwner from the first message on.
HWND createProgramWindow(const wchar_t* className, const std::u16string& caption, DWORD style, WNDPROC procedure,
                         void* self);
// The `self` given to createProgramWindow (nullptr before it is known).
void* windowOwner(HWND window, UINT message, LPARAM l);

}  // namespace harvalo
