// The crawler's window Form1 on the Win32 API (see crawler_window_win32.h). Places and sizes are
// in twips, 15 to a pixel at 96 dots per inch.
#include "crawler_window_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "crawler_texts.h"
#include "steady_clock.h"
#include "win32_platform.h"

namespace harvalo {
namespace {

constexpr int kText1 = 101;
constexpr int kLabel1 = 102;
constexpr int kCommand2 = 103;
constexpr const wchar_t* kClassName = L"HarvaloForm1";

// The window's repaints are paced on the system's clock, as its frames are shown.
int64_t nowMs() { return systemSteadyClock().steadyMs(); }

HWND control(HWND window, const wchar_t* kind, const wchar_t* text, DWORD style, int id) {
  return CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

CrawlerWindowWin32::CrawlerWindowWin32() {
  window_ = createProgramWindow(kClassName, u"Harvalo", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                &CrawlerWindowWin32::procedure, this);
  sizeClientInTwips(window_, 1875, 690);

  // The address box lies over the left part of the stop button, in front of it: created first, it
  // is first in the order of drawing from the front, and first in the order of the Tab key.
  // Each draws only where no control in front of it lies: the button, drawn again when it is
  // disabled, never paints over the box.
  text1_ = control(window_, L"EDIT", L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | WS_CLIPSIBLINGS, kText1);
  SendMessageW(text1_, EM_SETLIMITTEXT, 0, 0);  // an address of any length is kept whole
  command2_ = control(window_, L"BUTTON", L"調査停止", WS_TABSTOP | BS_PUSHBUTTON | BS_RIGHT | WS_CLIPSIBLINGS, kCommand2);
  label1_ = control(window_, L"STATIC", L"", SS_LEFT, kLabel1);
  placeInTwips(command2_, 120, 120, 1575, 375);
  placeInTwips(text1_, 120, 120, 735, 270);
  SetWindowPos(text1_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  placeInTwips(label1_, 720, 520, 380, 255);

  HFONT font = japaneseUiFont(window_);
  useFont(window_, font);
  // Four digits of the count show whole in whatever font Windows gives: the label grows, and the
  // window with it.
  HDC dc = GetDC(label1_);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE digits{};
  GetTextExtentPoint32W(dc, L"8888", 4, &digits);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(label1_, dc);
  RECT place;
  GetWindowRect(label1_, &place);
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&place), 2);
  const int labelWidth = std::max<int>(place.right - place.left, digits.cx + 2);
  SetWindowPos(label1_, nullptr, 0, 0, labelWidth, place.bottom - place.top, SWP_NOMOVE | SWP_NOZORDER);
  // The window is wider than laid out where its caption would not show whole in the system's
  // caption font beside its icon and its three buttons (a window that can be minimized shows the
  // maximize button too, disabled), or the stop's words in the address box; the box and the button
  // grow by what it gains.
  const int captionNeed = captionClientWidth(window_, L"Harvalo");
  const int wordsNeed = textWidth(text1_, font, wideText(stopWaitWords(999))) + 10;  // the box's frame and margins
  RECT box;
  GetWindowRect(text1_, &box);
  RECT client;
  GetClientRect(window_, &client);
  const int extra = std::max({0, captionNeed - static_cast<int>(client.right), wordsNeed - static_cast<int>(box.right - box.left)});
  if (extra > 0) {
    RECT button;
    GetWindowRect(command2_, &button);
    SetWindowPos(text1_, nullptr, 0, 0, box.right - box.left + extra, box.bottom - box.top, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(command2_, nullptr, 0, 0, button.right - button.left + extra, button.bottom - button.top,
                 SWP_NOMOVE | SWP_NOZORDER);
  }
  const int needWidth = std::max<int>(client.right + extra, place.left + labelWidth);
  const int needHeight = std::max<int>(client.bottom, place.top + metrics.tmHeight);
  if (needWidth != client.right || needHeight != client.bottom) {
    RECT outer{0, 0, needWidth, needHeight};
    AdjustWindowRectExForDpi(&outer, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)), GetDpiForWindow(window_));
    SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER);
  }
}

LRESULT CALLBACK CrawlerWindowWin32::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* self = static_cast<CrawlerWindowWin32*>(windowOwner(window, message, l));
  if (self != nullptr) {
    switch (message) {
      case WM_COMMAND:
        // A disabled stop button takes no click, however the click comes.
        if (LOWORD(w) == kCommand2 && HIWORD(w) == BN_CLICKED && IsWindowEnabled(self->command2_) && self->onStop) {
          self->onStop();
        }
        // The box changed, and not by the crawl: the user's edit.
        if (LOWORD(w) == kText1 && HIWORD(w) == EN_CHANGE && !self->settingText_) self->edited_ = true;
        return 0;
      case WM_CLOSE:
        // Closing the window ends the process at once, whatever step the crawl is in.
        if (self->onClose) self->onClose();
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, w, l);
}

std::u16string CrawlerWindowWin32::addressText() const { return windowText(text1_); }

void CrawlerWindowWin32::showWindow() {
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  SetFocus(text1_);
  processWindowMessages();
}

void CrawlerWindowWin32::setAddressText(const std::u16string& text) {
  settingText_ = true;
  SetWindowTextW(text1_, wideText(text).c_str());
  settingText_ = false;
}

void CrawlerWindowWin32::repaintAddress() {
  // Drawn at once, but not more often than a screen shows it; a request within 15 ms of the last
  // drawing is left to the next processing of the window's messages.
  const int64_t now = nowMs();
  if (now - lastRepaintMs_ >= 15) {
    RedrawWindow(text1_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    lastRepaintMs_ = nowMs();
  } else {
    InvalidateRect(text1_, nullptr, FALSE);
  }
}

void CrawlerWindowWin32::setCounterText(const std::u16string& text) { SetWindowTextW(label1_, wideText(text).c_str()); }

void CrawlerWindowWin32::setAddressTip(const std::u16string& tip) {
  tipText_ = wideText(tip);
  if (tip_ == nullptr) {
    if (tip.empty()) return;
    tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, 600);  // its lines as given, the address on a line of its own
    // In the windows' Japanese font: the system's tooltip font may have no Japanese letters.
    SendMessageW(tip_, WM_SETFONT, reinterpret_cast<WPARAM>(japaneseUiFont(window_)), FALSE);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(text1_);
    tool.lpszText = tipText_.data();
    SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    return;
  }
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(text1_);
  tool.lpszText = tipText_.data();
  SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(tip_, TTM_ACTIVATE, tip.empty() ? FALSE : TRUE, 0);
}

void CrawlerWindowWin32::disableStopButton() {
  EnableWindow(command2_, FALSE);
  SetWindowTextW(command2_, wideText(kStoppingCaption).c_str());
  RedrawWindow(text1_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);  // in front of the button drawn anew
}

void CrawlerWindowWin32::closeWindow() { SendMessageW(window_, WM_CLOSE, 0, 0); }

}  // namespace harvalo
