// The common life of a maintenance program on Windows (see maintenance_main.h): the window Form2
// with only the picture box Picture1 and the programs' icon; it offers no command, and closing it
// while the work runs does nothing.
#include <windows.h>

#include "maintenance_work.h"
#include "maintenance_main.h"
#include "throttled_event_pump.h"
#include "win32_platform.h"

namespace harvalo {
namespace {

constexpr const wchar_t* kClassName = L"HarvaloForm2";
bool finished = false;

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_CLOSE && !finished) return 0;  // the store is being rebuilt: the work ends it
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, w, l);
}

HWND openWindow(const std::u16string& caption) {
  HWND window = createProgramWindow(kClassName, caption, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, &procedure, nullptr);
  sizeClientInTwips(window, 1110, 960);
  // Picture1: the 32 × 32 icon in a sunken frame, in the middle of the window.
  HWND picture = CreateWindowExW(WS_EX_CLIENTEDGE, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON | SS_CENTERIMAGE,
                                 0, 0, 0, 0, window, nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(picture, STM_SETICON, reinterpret_cast<WPARAM>(suiteIcon(32)), 0);
  RECT client;
  GetClientRect(window, &client);
  const int side = 32 + 2 * GetSystemMetrics(SM_CXEDGE);
  SetWindowPos(picture, nullptr, (client.right - side) / 2, (client.bottom - side) / 2, side, side, SWP_NOZORDER);
  useFont(window, japaneseUiFont(window));
  return window;
}

}  // namespace

int runMaintenanceProgram(int, char**, const std::u16string& caption,
                          const std::function<void(Platform& platform, const std::function<void()>& repaint)>& work) {
  Win32Platform platform;
  HWND window = openWindow(caption);
  platform.setWindow(window);
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  processWindowMessages();
  // The rebuild asks for a repaint after each record it appends, which would be its own work's
  // cost many times over; the window is drawn again at most every 5 ms, as messages are handled.
  ThrottledEventPump repaints(
      [window] { RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN); });
  const int exitCode =
      runReportingFailures(platform, caption, [&] { work(platform, [&repaints] { repaints.yieldEvents(); }); });
  finished = true;
  DestroyWindow(window);
  return exitCode;
}

}  // namespace harvalo
