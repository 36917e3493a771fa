// The crawler's window on the Win32 API (under Wine here): controls at their places in twips, the
// address box in front of the stop button, the order of the Tab key, four digits of the count
// whole, an address of any length, and the stop button's one click.
#include "crawler_window_win32.h"

#include <gtest/gtest.h>

#include "win32_platform.h"

namespace harvalo {
namespace {

RECT placeOf(HWND control) {
  RECT rect;
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

TEST(CrawlerWindowWin32Test, ControlsAtTheirPlacesInTwips) {
  CrawlerWindowWin32 window;
  HWND form = window.handle();
  auto px = [&](int twips) { return twipsToPixels(form, twips); };
  HWND text1 = GetDlgItem(form, 101), label1 = GetDlgItem(form, 102), command2 = GetDlgItem(form, 103);
  ASSERT_TRUE(text1 && label1 && command2);
  RECT client;
  GetClientRect(form, &client);
  EXPECT_GE(client.right, px(1875));
  EXPECT_GE(client.bottom, px(690));
  const RECT text = placeOf(text1), button = placeOf(command2), label = placeOf(label1);
  EXPECT_EQ(text.left, px(120));
  EXPECT_EQ(text.top, px(120));
  EXPECT_EQ(text.right - text.left, px(735));
  EXPECT_EQ(button.right - button.left, px(1575));
  EXPECT_EQ(label.left, px(720));
  EXPECT_GE(label.right - label.left, px(380));
  EXPECT_EQ(GetWindow(form, GW_CHILD), text1);  // the address box is in front
  EXPECT_EQ(GetNextDlgTabItem(form, text1, FALSE), command2);
  EXPECT_EQ(GetNextDlgTabItem(form, command2, FALSE), text1);
  wchar_t caption[32];
  GetWindowTextW(command2, caption, 32);
  EXPECT_EQ(std::wstring(caption), L"調査停止");
  GetWindowTextW(form, caption, 32);
  EXPECT_EQ(std::wstring(caption), L"Harvalo");
  DestroyWindow(form);
}

TEST(CrawlerWindowWin32Test, FourDigitsAndLongAddressesShowWhole) {
  CrawlerWindowWin32 window;
  HWND label1 = GetDlgItem(window.handle(), 102);
  window.setCounterText(u"8888");
  HDC dc = GetDC(label1);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label1, WM_GETFONT, 0, 0)));
  SIZE digits{};
  GetTextExtentPoint32W(dc, L"8888", 4, &digits);
  SelectObject(dc, old);
  ReleaseDC(label1, dc);
  RECT label;
  GetClientRect(label1, &label);
  EXPECT_GE(label.right, digits.cx);
  const std::u16string address = u"http://127.0.0.1/" + std::u16string(100000, u'a');
  window.setAddressText(address);
  EXPECT_EQ(window.addressText(), address);
  DestroyWindow(window.handle());
}

TEST(CrawlerWindowWin32Test, TheStopButtonTakesOneClick) {
  CrawlerWindowWin32 window;
  int stops = 0;
  window.onStop = [&] {
    ++stops;
    window.disableStopButton();
  };
  HWND command2 = GetDlgItem(window.handle(), 103);
  SendMessageW(command2, BM_CLICK, 0, 0);
  SendMessageW(command2, BM_CLICK, 0, 0);  // a disabled button takes no click
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(IsWindowEnabled(command2));
  DestroyWindow(window.handle());
}

}  // namespace
}  // namespace harvalo
