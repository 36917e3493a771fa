// The crawler's window Form1 on the Win32 API: the address box, the kept-file counter and the stop
// button, laid out in twips as on every platform.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "crawler_view.h"

namespace harvalo {

class CrawlerWindowWin32 : public CrawlerView {
 public:
  CrawlerWindowWin32();
  HWND handle() const { return window_; }

  // What a click on the stop button does, and what closing the window does (close the files and
  // end the process).
  std::function<void()> onStop;
  std::function<void()> onClose;

  void showWindow() override;
  std::u16string addressText() const override;
  void setAddressText(const std::u16string& text) override;
  void repaintAddress() override;
  bool addressEdited() const override { return edited_; }
  void addressTaken() override { edited_ = false; }
  void setCounterText(const std::u16string& text) override;
  void setAddressTip(const std::u16string& tip) override;
  void disableStopButton() override;
  void closeWindow() override;

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);

  HWND window_ = nullptr;
  HWND text1_ = nullptr;
  HWND label1_ = nullptr;
  HWND command2_ = nullptr;
  HWND tip_ = nullptr;  // the address box's tooltip
  std::wstring tipText_;
  int64_t lastRepaintMs_ = 0;
  bool edited_ = false;
  bool settingText_ = false;  // the box changes by setAddressText, not by the user
};

}  // namespace harvalo
