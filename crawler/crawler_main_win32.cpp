// Harvalo, the crawler, on Windows: shows its window, then runs start-up and the crawl until the
// run ends.
#include <windows.h>

#include <cstdlib>

#include "crawler.h"
#include "crawler_window_win32.h"
#include "file.h"
#include "http_winhttp.h"
#include "win32_platform.h"

int main() {
  harvalo::Win32Platform platform;
  harvalo::WinHttpClient http("Harvalo");
  harvalo::CrawlerWindowWin32 window;
  platform.setWindow(window.handle());
  harvalo::Crawler crawler(harvalo::programFolder(), window, platform, http);

  window.onStop = [&crawler] { crawler.stopClicked(); };
  window.onClose = [&crawler] {
    crawler.closeAllFiles();
    ExitProcess(0);
  };

  ShowWindow(window.handle(), SW_SHOWNORMAL);
  UpdateWindow(window.handle());
  SetFocus(GetDlgItem(window.handle(), 101));
  harvalo::processWindowMessages();
  const int status = crawler.run();
  crawler.closeAllFiles();
  ExitProcess(static_cast<UINT>(status));
}
