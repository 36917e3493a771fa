// Harvalo, the crawler: takes the store, shows its window, then runs start-up and the crawl until
// the run ends.
#include <QApplication>
#include <QTimer>
#include <cstdlib>

#include "crawl_options.h"
#include "crawler.h"
#include "crawler_texts.h"
#include "crawler_window.h"
#include "data_folder.h"
#include "http_curl.h"
#include "qt_platform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  harvalo::QtPlatform platform;
  const harvalo::CrawlLimits limits = harvalo::crawlLimitsFromOptions(std::vector<std::string>(argv + 1, argv + argc));
  // The limit per server holds also where redirects lead. Its limits count on the platform's clock,
  // as the crawl's waits do.
  harvalo::CurlHttpClient http(harvalo::Crawler::kAgent, limits.httpTimeouts(),
                               harvalo::CurlHttpClient::trustFileFromEnvironment(), platform);
  harvalo::CrawlerWindow window;
  platform.setWindow(&window);
  const harvalo::ProgramFolders folders = harvalo::runningProgramFolders();
  if (const auto problem = harvalo::dataFolderProblem(folders.data)) {
    platform.messageBox(*problem, harvalo::kCrawlerTitle);
    return 1;
  }
  harvalo::Crawler crawler(folders, window, platform, http, limits);

  window.onStop = [&crawler] { crawler.stopClicked(); };
  // Closing the window ends the process at once, whatever step the crawl is in.
  window.onClose = [&crawler] {
    crawler.closeAllFiles();
    std::_Exit(0);
  };

  // The crawler shows the window itself, once it holds the store.
  QTimer::singleShot(0, &window, [&] {
    const int status = crawler.run();
    crawler.closeAllFiles();
    std::_Exit(status);
  });
  return app.exec();
}
