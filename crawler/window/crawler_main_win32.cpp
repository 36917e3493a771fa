// Harvalo, the crawler, on Windows: takes the store, shows its window, then runs start-up and the
// crawl until the run ends.
#include <windows.h>

#include <shellapi.h>

#include <cstdlib>

#include "crawl_options.h"
#include "crawler.h"
#include "crawler_texts.h"
#include "crawler_window_win32.h"
#include "data_folder.h"
#include "http_winhttp.h"
#include "win32_platform.h"
#include "win32_text.h"

int main() {
  harvalo::Win32Platform platform;
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; wide != nullptr && i < count; ++i) arguments.push_back(harvalo::utf8Path(wide[i]));
  LocalFree(wide);
  const harvalo::CrawlLimits limits = harvalo::crawlLimitsFromOptions(arguments);
  // The limit per server holds also where redirects lead. Its limits count on the platform's clock,
  // as the crawl's waits do.
  harvalo::WinHttpClient http(harvalo::Crawler::kAgent, limits.httpTimeouts(), platform);
  harvalo::CrawlerWindowWin32 window;
  platform.setWindow(window.handle());
  const harvalo::ProgramFolders folders = harvalo::runningProgramFolders();
  if (const auto problem = harvalo::dataFolderProblem(folders.data)) {
    platform.messageBox(*problem, harvalo::kCrawlerTitle);
    ExitProcess(1);
  }
  harvalo::Crawler crawler(folders, window, platform, http, limits);

  window.onStop = [&crawler] { crawler.stopClicked(); };
  window.onClose = [&crawler] {
    crawler.closeAllFiles();
    ExitProcess(0);
  };

  // The crawler shows the window itself, once it holds the store.
  const int status = crawler.run();
  crawler.closeAllFiles();
  ExitProcess(static_cast<UINT>(status));
}
