// The crawler's window on the Win32 API (under Wine here): controls at their places in twips, the
// address box in front of the stop button, the order of the Tab key, four digits of the count
// whole, an address of any length, the stop button's one click, and an address typed into the box
// (keyboard messages) during a crawl of the tests' server, which the Windows test script starts
// and names in HARVALO_TEST_SERVER.
#include "crawler_window_win32.h"

#include <gtest/gtest.h>

#include <fstream>

#include "cp932.h"
#include "crawler.h"
#include "crawler_texts.h"
#include "environment.h"
#include "http_winhttp.h"
#include "settings_file.h"
#include "temp_folder.h"
#include "url_store.h"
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
  // Wider than laid out by what its caption and the stop's words need: the box and the button gain
  // that, the rest keeps its place.
  const RECT text = placeOf(text1), button = placeOf(command2), label = placeOf(label1);
  const int gained = (text.right - text.left) - px(735);
  EXPECT_GE(gained, 0);
  EXPECT_EQ(text.left, px(120));
  EXPECT_EQ(text.top, px(120));
  EXPECT_EQ(button.right - button.left, px(1575) + gained);
  EXPECT_GE(client.right, px(1875) + gained);
  // Minimized, never maximized.
  const LONG_PTR style = GetWindowLongPtrW(form, GWL_STYLE);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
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

// The width of `text` in the font of `control`.
int textWidth(HWND control, const std::wstring& text) {
  return harvalo::textWidth(control, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), text);
}

// From the click on, the button says that the crawl stops; the box shows the stop's words whole, and
// the caption shows whole beside the window's icon and buttons in the system's caption font.
TEST(CrawlerWindowWin32Test, TheStopsWordsAndTheCaptionShowWhole) {
  CrawlerWindowWin32 window;
  HWND form = window.handle(), text1 = GetDlgItem(form, 101), command2 = GetDlgItem(form, 103);
  window.showWindow();
  window.setAddressText(stopWaitWords(999));
  window.disableStopButton();
  wchar_t caption[32];
  GetWindowTextW(command2, caption, 32);
  EXPECT_EQ(std::wstring(caption), L"停止中…");
  const RECT text = placeOf(text1), button = placeOf(command2);
  EXPECT_LE(textWidth(command2, caption), button.right - text.right);
  RECT inside;
  GetClientRect(text1, &inside);
  EXPECT_LE(textWidth(text1, wideText(stopWaitWords(999))), inside.right - 4);
  // The title bar has room for the caption in the caption font, the small icon and three buttons.
  RECT client;
  GetClientRect(form, &client);
  EXPECT_GT(captionClientWidth(form, L"Harvalo"), 0);
  EXPECT_GE(client.right, captionClientWidth(form, L"Harvalo"));
  window.setAddressTip(u"ダウンロード中：20%（0.2 MB / 1.1 MB）\nhttp://h.example/a.jpg");
  window.setAddressTip(u"");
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

// The real window under the engine, with what the engine put in its box recorded.
class RecordedWindow : public CrawlerView {
 public:
  explicit RecordedWindow(CrawlerWindowWin32& window) : window_(window) {}
  std::vector<std::u16string> shown;  // every text the engine put in the box

  void showWindow() override { window_.showWindow(); }
  std::u16string addressText() const override { return window_.addressText(); }
  void setAddressText(const std::u16string& text) override {
    shown.push_back(text);
    window_.setAddressText(text);
  }
  void repaintAddress() override { window_.repaintAddress(); }
  bool addressEdited() const override { return window_.addressEdited(); }
  void addressTaken() override { window_.addressTaken(); }
  void setCounterText(const std::u16string& text) override { window_.setCounterText(text); }
  void setAddressTip(const std::u16string& tip) override { window_.setAddressTip(tip); }
  void disableStopButton() override { window_.disableStopButton(); }
  void closeWindow() override { window_.closeWindow(); }

 private:
  CrawlerWindowWin32& window_;
};

std::wstring typedText;
HWND typedInto = nullptr;

// Typed as the keyboard types: the box's text selected, then one character after another.
bool typingDone = false;
void CALLBACK typeIntoTheBox(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  typingDone = true;
  SendMessageW(typedInto, EM_SETSEL, 0, -1);
  for (wchar_t c : typedText) SendMessageW(typedInto, WM_CHAR, c, 1);
}

// The crawl's own writes into the box are no edit; keyboard messages are. What is typed while a
// slow page arrives is never overwritten: the next page's turn fetches it, and it is not stored.
TEST(CrawlerWindowWin32Test, AnAddressTypedDuringACrawlIsFetchedNext) {
  const std::string server = environmentVariable("HARVALO_TEST_SERVER");
  ASSERT_FALSE(server.empty()) << "HARVALO_TEST_SERVER names no test server";
  testing::TempFolder program;
  writeSettings(program.path(), defaultSettings(program.path(), u"01-23-2004"));
  const std::u16string slow = fromUtf8(server + "/_/slow?pieces=10&pause=0.25");  // arrives in 2.5 s
  const std::u16string next = fromUtf8(server + "/_/status?code=200");
  {
    UrlStore store;
    store.openStore(program.path());
    store.insertUrl(slow, u"0", nullptr, nullptr);
    store.insertUrl(next, u"0", nullptr, nullptr);
  }
  const std::string log = program.file("messages.log");
  SetEnvironmentVariableW(L"HARVALO_MESSAGE_LOG", std::wstring(log.begin(), log.end()).c_str());

  // The settings windows of the tests before ended the message loop they never ran: that end is
  // not this test's.
  MSG quit;
  while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  CrawlerWindowWin32 window;
  HWND text1 = GetDlgItem(window.handle(), 101);
  window.setAddressText(u"http://set.by.the.crawl/");
  EXPECT_FALSE(window.addressEdited());
  SendMessageW(text1, WM_CHAR, L'x', 1);
  EXPECT_TRUE(window.addressEdited());
  window.addressTaken();
  EXPECT_FALSE(window.addressEdited());

  Win32Platform platform;
  platform.setWindow(window.handle());
  WinHttpClient http("Harvalo");
  RecordedWindow recorded(window);
  const std::u16string typed = fromUtf8(server + "/_/status?code=200&typed=1");
  typedText.assign(typed.begin(), typed.end());
  typedInto = text1;
  SetTimer(nullptr, 0, 1000, typeIntoTheBox);  // while the slow page arrives
  Crawler crawler(program.path(), recorded, platform, http, CrawlLimits::oneAtATime());
  EXPECT_EQ(crawler.run(), 0);
  std::vector<std::u16string> pages;
  for (const std::u16string& text : recorded.shown) {
    if (text.rfind(u"http://127.0.0.1", 0) == 0) pages.push_back(text);
  }
  ASSERT_TRUE(typingDone);
  EXPECT_EQ(pages, (std::vector<std::u16string>{slow, typed, next}));
  UrlStore store;
  store.openStore(program.path());
  EXPECT_FALSE(store.contains(typed));
  EXPECT_TRUE(store.contains(next));
  store.closeStore();
  EXPECT_FALSE(std::ifstream(log).good()) << "a message box was shown";
  SetEnvironmentVariableW(L"HARVALO_MESSAGE_LOG", nullptr);
  DestroyWindow(window.handle());
}

}  // namespace
}  // namespace harvalo
