// The platform services on the Win32 API (see win32_platform.h).
#include "win32_platform.h"

#include <initguid.h>
#include <netlistmgr.h>
#include <shobjidl.h>

#include <ctime>
#include <vector>

#include "failure.h"
#include "file.h"
#include "line_wrap.h"
#include "message_log.h"
#include "origin_mark.h"
#include "system_clock.h"
#include "win32_text.h"

namespace harvalo {

namespace {
// The windows whose keyboard navigation the message loop handles (Tab between controls).
HWND dialogLike(const MSG& message) {
  // A message for a control leads to its top-level window. A thread message has no window, and
  // dispatch then skips the dialog handling.
  HWND top = GetAncestor(message.hwnd, GA_ROOT);
  return top != nullptr ? top : message.hwnd;
}

void dispatch(MSG& message) {
  HWND top = dialogLike(message);
  // IsDialogMessageW has already dispatched what it accepts; going on would deliver the message
  // twice.
  if (top != nullptr && IsDialogMessageW(top, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}
}  // namespace

int processWindowMessages() {
  MSG message;
  int handled = 0;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that ends the program
      return handled;
    }
    dispatch(message);
    ++handled;
  }
  return handled;
}

int runMessageLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) dispatch(message);
  // GetMessageW returns 0 on WM_QUIT, whose wParam is the code given to PostQuitMessage.
  return static_cast<int>(message.wParam);
}

// yieldEvents reaches this processing through the pump's interval, while idle calls it directly.
Win32Platform::Win32Platform() : pump_([] { processWindowMessages(); }) {}

void Win32Platform::showMessage(const std::u16string& text, const std::u16string& title, MessageIcon icon) {
  if (logMessageBox(title, text, icon)) return;  // an unattended run
  const UINT shown = icon == MessageIcon::kError ? UINT{MB_ICONERROR} : UINT{MB_ICONINFORMATION};
  MessageBoxW(window_, wideText(text).c_str(), wideText(title).c_str(), MB_OK | shown);
}

void Win32Platform::startProgram(const std::string& folder, const std::string& name) {
  const std::string path = joinPath(folder, executableName(name));
  // Checked before the start so that a missing file gets its own failure code; whatever
  // CreateProcessW refuses later is reported as kPathFileAccessError.
  if (!fileExists(path)) throw Failure(kFileNotFound, "start " + path, path);
  // The quotes keep a path with blanks together as the first argument. CreateProcessW may write
  // into the command line, so it has to be a modifiable string.
  std::wstring commandLine = L"\"" + widePath(path) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(widePath(path).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      widePath(folder).c_str(), &startup, &process)) {
    throw Failure(kPathFileAccessError, "start " + path + ": Windows error " + std::to_string(GetLastError()), path);
  }
  // Closing the handles does not end the started program; it only gives up this process's hold on
  // it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

std::u16string Win32Platform::todayText() { return systemTodayText(); }

double Win32Platform::secondsNow() { return systemSecondsNow(); }

double Win32Platform::unixSeconds() { return static_cast<double>(std::time(nullptr)); }

void Win32Platform::idle(int milliseconds) { waitUntil(NetworkWait{}, milliseconds); }

Connectivity Win32Platform::connectivity() {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  Connectivity said = Connectivity::kUnknown;
  INetworkListManager* networks = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_NetworkListManager, nullptr, CLSCTX_ALL, IID_INetworkListManager,
                                 reinterpret_cast<void**>(&networks)))) {
    NLM_CONNECTIVITY state = NLM_CONNECTIVITY_DISCONNECTED;
    if (SUCCEEDED(networks->GetConnectivity(&state))) {
      said = (state & (NLM_CONNECTIVITY_IPV4_INTERNET | NLM_CONNECTIVITY_IPV6_INTERNET)) != 0 ? Connectivity::kOnline
                                                                                             : Connectivity::kOffline;
    }
    networks->Release();
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return said;
}

void Win32Platform::showProgress(const TaskProgress& progress) {
  if (window_ == nullptr) return;
  if (!taskbarAsked_) {
    taskbarAsked_ = true;
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // for the program's life on this thread
    ITaskbarList3* taskbar = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                   reinterpret_cast<void**>(&taskbar)))) {
      if (SUCCEEDED(taskbar->HrInit())) {
        taskbar_ = taskbar;
      } else {
        taskbar->Release();
      }
    }
  }
  if (taskbar_ == nullptr) return;
  switch (progress.state) {
    case TaskProgress::State::kNone: taskbar_->SetProgressState(window_, TBPF_NOPROGRESS); break;
    case TaskProgress::State::kIndeterminate: taskbar_->SetProgressState(window_, TBPF_INDETERMINATE); break;
    case TaskProgress::State::kPart:
      taskbar_->SetProgressState(window_, TBPF_NORMAL);
      taskbar_->SetProgressValue(window_, static_cast<ULONGLONG>(progress.part * 1000), 1000);
      break;
  }
}

void Win32Platform::markOrigin(const std::string& path, const std::string& address, const std::string& referrer) {
  writeZoneInformation(path, address, referrer);
}

void Win32Platform::waitForEvents(const NetworkWait& network, int timeoutMs) {
  if (processWindowMessages() > 0 || network.ready) return;
  waitUntil(network, NetworkWait::sooner(timeoutMs, network.timeoutMs));
}

void Win32Platform::waitUntil(const NetworkWait& network, int timeoutMs) {
  // A message for the thread's windows, the workers' event, or the time: whichever comes first.
  // MWMO_INPUTAVAILABLE: a message that came before the wait ends it too.
  processWindowMessages();
  if (timeoutMs < 0 && network.signal == nullptr) {
    WaitMessage();
  } else {
    HANDLE signal = static_cast<HANDLE>(network.signal);
    MsgWaitForMultipleObjectsEx(signal != nullptr ? 1 : 0, signal != nullptr ? &signal : nullptr,
                                timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
  }
  processWindowMessages();
}

int twipsToPixels(HWND window, int twips) {
  UINT dpi = window != nullptr ? GetDpiForWindow(window) : 0;
  if (dpi == 0) {
    HDC screen = GetDC(nullptr);
    dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
  }
  // Last resort when neither the window nor the screen gives a resolution.
  if (dpi == 0) dpi = 96;
  // MulDiv rounds to the nearest pixel: at 144 dots per inch 300 twips give 30, and at 96 dots 100
  // twips give 7.
  return MulDiv(twips, static_cast<int>(dpi), 1440);
}

void placeInTwips(HWND control, int left, int top, int width, int height) {
  HWND window = GetParent(control);
  SetWindowPos(control, nullptr, twipsToPixels(window, left), twipsToPixels(window, top), twipsToPixels(window, width),
               twipsToPixels(window, height), SWP_NOZORDER | SWP_NOACTIVATE);
}

void sizeClientInTwips(HWND window, int width, int height) {
  RECT rect{0, 0, twipsToPixels(window, width), twipsToPixels(window, height)};
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  // Grows the client rectangle by the frame that these styles bring, without a menu bar. Left and
  // top usually become negative, which is why the size below is taken from differences.
  AdjustWindowRectExForDpi(&rect, style, FALSE, exStyle, GetDpiForWindow(window));
  SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HFONT japaneseUiFont(HWND window) {
  // 1440 twips are an inch, so the inner call yields the dots per inch: at 96, 9 points make 12
  // pixels. The negative sign asks for the height of the characters instead of the cell.
  const int height = -MulDiv(9, twipsToPixels(window, 1440), 72);
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS UI Gothic");
}

void useFont(HWND window, HFONT font) {
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  // The enumeration also reaches controls nested in other controls. The windows keep only the
  // handle, so the font must outlive them.
  EnumChildWindows(
      window,
      [](HWND child, LPARAM chosen) -> BOOL {
        SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(chosen), TRUE);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(font));
}

// wchar_t has 16 bits on Windows, so the units are copied one for one, surrogate pairs included.
std::wstring wideText(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

std::u16string windowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(window, text.data(), length + 1);
  // The announced length may exceed the real one, so the text is cut to what was copied; this also
  // drops the terminating null, and a failure gives an empty text.
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return std::u16string(text.begin(), text.end());
}

HWND createProgramWindow(const wchar_t* className, const std::u16string& caption, DWORD style, WNDPROC procedure,
                         void* self) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = procedure;
  type.hInstance = GetModuleHandleW(nullptr);
  type.hIcon = suiteIcon(32);
  type.hIconSm = suiteIcon(16);
  type.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // A system colour serves as a class brush when its index is raised by one, which keeps index 0
  // apart from "no brush".
  type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  type.lpszClassName = className;
  RegisterClassExW(&type);
  return CreateWindowExW(WS_EX_CONTROLPARENT, className, wideText(caption).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                         200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), self);
}

void* windowOwner(HWND window, UINT message, LPARAM l) {
  // CreateWindowExW passes `self` along with WM_NCCREATE, and from then on it is read back from
  // the window's user data. An earlier message, such as WM_GETMINMAXINFO, finds nullptr, so a
  // window procedure has to cope with that.
  if (message == WM_NCCREATE) {
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
  }
  return reinterpret_cast<void*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

int textWidth(HWND window, HFONT font, const std::wstring& text) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return size.cx;
}

int captionClientWidth(HWND window, const std::wstring& caption) {
  const UINT dpi = GetDpiForWindow(window);
  NONCLIENTMETRICSW nonClient{};
  nonClient.cbSize = sizeof nonClient;
  if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof nonClient, &nonClient, 0, dpi)) return 0;
  HFONT captionFont = CreateFontIndirectW(&nonClient.lfCaptionFont);
  const int title = textWidth(window, captionFont, caption);
  DeleteObject(captionFont);
  // The title bar spans the frame's borders too; 24 pixels for the room around the icon and text.
  return title + GetSystemMetricsForDpi(SM_CXSMICON, dpi) + 3 * nonClient.iCaptionWidth + 24 -
         2 * GetSystemMetricsForDpi(SM_CXFRAME, dpi);
}

HICON suiteIcon(int size) {
  // LR_SHARED leaves the icon to the system, so callers must not destroy it.
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_SHARED));
}

void drawWrappedLabel(const DRAWITEMSTRUCT& item) {
  const std::u16string text = windowText(item.hwndItem);
  HDC dc = item.hDC;
  const RECT& place = item.rcItem;
  FillRect(dc, &place, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(item.hwndItem) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  // Measures with the font selected above, so that the line breaks match what is drawn.
  auto width = [dc](std::u16string_view piece) {
    const std::wstring wide = wideText(std::u16string(piece));
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    return static_cast<int>(size.cx);
  };
  int top = place.top;
  for (const std::u16string& line : wrapLines(text, place.right - place.left, width)) {
    const std::wstring wide = wideText(line);
    // Clipping to the label cuts off lines that run past its bottom.
    ExtTextOutW(dc, place.left, top, ETO_CLIPPED, &place, wide.c_str(), static_cast<UINT>(wide.size()), nullptr);
    top += metrics.tmHeight;
  }
  // The device context belongs to the caller and gets its former font back.
  SelectObject(dc, old);
}

}  // namespace harvalo
