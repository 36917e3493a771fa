// The real Harvalo on the secure web, on 127.0.0.1 only: a site over https with a test authority
// that the crawler is given through CURL_CA_BUNDLE, a plain http site linked both ways with it, a
// redirect from http to https, and a server with a self-signed certificate that the crawler must
// not trust. Afterwards the store, the kept files and their names are exactly what the crawl rules
// give (a secure link names its file as its "http://" twin would), nothing came from the untrusted
// server, and the crawl went on past it to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cp932.h"
#include "program_runner.h"
#include "settings_file.h"
#include "store_fixtures.h"
#include "system_clock.h"
#include "temp_folder.h"
#include "test_http_server.h"

namespace harvalo {
namespace {

using namespace harvalo::testing;

using Files = std::vector<std::pair<std::string, std::string>>;
using Records = StoreEntries;

// The files of a folder by name, each described by its bytes: "3000 x 'p'" for a file of one
// repeated byte (as every file of the site is), else "other".
Files filesIn(const std::string& folder) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    const bool repeated = !bytes.empty() && bytes.find_first_not_of(bytes[0]) == std::string::npos;
    files.emplace_back(entry.path().filename().string(),
                       repeated ? std::to_string(bytes.size()) + " x '" + bytes[0] + "'" : "other");
  }
  std::sort(files.begin(), files.end());
  return files;
}

// "https://127.0.0.1:PORT/x" as a query value that only the server decodes, so that the link
// rules do not take the address out of the link.
std::string encoded(const std::string& address) {
  std::string out;
  for (char c : address) {
    if (c == ':') out += "%3A";
    else if (c == '/') out += "%2F";
    else out += c;
  }
  return out;
}

TEST(SecureWebTest, TheRealCrawlerKeepsSecureMediaAndRefusesAnUntrustedServer) {
  TestCertificates certificates;
  TempFolder secureSite, plainSite, untrustedSite, program;
  TestHttpServer secure(secureSite.path(), secureSite.file("requests.log"), certificates.trusted());
  TestHttpServer plain(plainSite.path(), plainSite.file("requests.log"));
  TestHttpServer untrusted(untrustedSite.path(), untrustedSite.file("requests.log"), certificates.selfSigned());
  const std::string S = secure.url(""), H = plain.url(""), U = untrusted.url("");
  const std::string redirectToAfter = "/_/redirect?to=" + encoded(S + "/after.html");
  const std::string redirectToMoved = "/_/redirect?to=" + encoded(S + "/moved.jpg");

  // Page links come first on each page, so the media of the reserved page are routed with the
  // queue cursor at 1.
  secureSite.write("index.html",
                   "<a href=\"page2.html\">\r\n"                                       // record 1
                   "<a href=\"jump.asp?url=" + S + "/jumped.html\">\r\n"               // record 2, taken out
                   "<a href=\"" + H + "/plain.html\">\r\n"                             // record 3
                   "<a href=\"" + U + "/bad.html\">\r\n"                               // record 4, untrusted
                   "<a href=\"photo01.jpg\"><a href=" + S + "/clip.mpg>\r\n"           // unquoted secure link
                   "<a href=\"small.png\"><a href=\"" + U + "/bad.jpg\">\r\n"          // below the floor; untrusted
                   "<a href=\"" + H + "/plain.jpg\">\r\n");                            // secure page, plain media
  secureSite.write("page2.html", "<a href=\"/img/p2.jpg\">\r\n");
  secureSite.write("jumped.html", "<a href=\"" + H + redirectToAfter + "\">\r\n"       // record 5
                                  "<a href=\"" + H + redirectToMoved + "\">\r\n");     // plain to secure media
  secureSite.write("after.html", "<a href=\"" + S + "/after.jpg\">\r\n");
  secureSite.write("unquoted.html", "the last page\r\n");
  secureSite.write("photo01.jpg", std::string(3000, 'p'));
  secureSite.write("clip.mpg", std::string(5000, 'c'));
  secureSite.write("small.png", std::string(500, 's'));
  std::filesystem::create_directory(secureSite.file("img"));
  secureSite.write("img/p2.jpg", std::string(2200, '2'));
  secureSite.write("moved.jpg", std::string(2600, 'm'));
  secureSite.write("secure.png", std::string(2300, 'e'));
  secureSite.write("after.jpg", std::string(2700, 'a'));
  plainSite.write("plain.html", "<a href=\"" + S + "/secure.png\">\r\n"                // plain page, secure media
                                "<a href=" + S + "/unquoted.html>\r\n");               // record 6
  plainSite.write("plain.jpg", std::string(2500, 'j'));
  untrustedSite.write("bad.html", "<a href=\"never.html\">\r\n");
  untrustedSite.write("bad.jpg", std::string(9000, 'b'));

  const std::string downloads = program.file("downloads");
  installCrawler(program.path(), downloads, u"2", S + "/index.html");

  const std::string dayBefore = toUtf8(systemTodayText()).substr(3);
  ProgramRun run = runProgram(program.path(), "Harvalo", 120, {{"CURL_CA_BUNDLE", certificates.authority()}});
  const std::string day = toUtf8(systemTodayText()).substr(3);  // "DD-YYYY", as the names hold it
  if (day != dayBefore) GTEST_SKIP() << "the date changed during the crawl";
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0);

  EXPECT_EQ(storeEntries(program.file("keyurl.dat")), (Records{{"1", S + "/page2.html"},
                                                   {"1", S + "/jumped.html"},
                                                   {"1", H + "/plain.html"},
                                                   {"1", U + "/bad.html"},
                                                   {"1", H + redirectToAfter},
                                                   {"1", S + "/unquoted.html"}}));
  // The crawl position is the cursor minus one while the page is worked through: 1 for the
  // reserved page, then 2, 3, 4 for records 1 to 3, 6 for record 5. Characters 9, 10 and 13 of a
  // secure link, 8, 9 and 12 of a plain one: "120" from "127.0.0.1" either way. The redirected
  // image's name tail starts after the last "." of the address it carries.
  const std::string port = std::to_string(secure.port());
  EXPECT_EQ(filesIn(downloads), (Files{{day + "-000000-120-clip.mpg", "5000 x 'c'"},
                                       {day + "-000000-120-photo01.jpg", "3000 x 'p'"},
                                       {day + "-000000-120-plain.jpg", "2500 x 'j'"},
                                       {day + "-000001-120-p2.jpg", "2200 x '2'"},
                                       {day + "-000002-120-1%3A" + port + "%2Fmoved.jpg", "2600 x 'm'"},
                                       {day + "-000003-120-secure.png", "2300 x 'e'"},
                                       {day + "-000005-120-after.jpg", "2700 x 'a'"}}));
  EXPECT_EQ(program.read("geturl.txt"), "the last page\r\n\r\n");

  // Every address once, whatever the order of the requests on the wire.
  auto sorted = [](std::vector<std::string> list) {
    std::sort(list.begin(), list.end());
    return list;
  };
  EXPECT_EQ(sorted(secure.requests()), sorted({"/index.html", "/photo01.jpg", "/clip.mpg", "/small.png", "/page2.html",
                                               "/img/p2.jpg", "/jumped.html", "/moved.jpg", "/secure.png", "/after.html",
                                               "/after.jpg", "/unquoted.html"}));
  EXPECT_EQ(sorted(plain.requests()), sorted({"/plain.jpg", redirectToMoved, "/plain.html", redirectToAfter}));
  EXPECT_EQ(untrusted.requests(), std::vector<std::string>{});  // no request got past the handshake
}

}  // namespace
}  // namespace harvalo
