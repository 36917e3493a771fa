// The origin marks of a kept file, as the platform writes them: Linux's extended attributes read
// back, a file system that refuses them, and on Windows the zone information, which leaves the
// file's bytes and its folder as they were.
#include "origin_mark.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_folder.h"

#ifndef _WIN32
#include <sys/xattr.h>

#include <cerrno>
#endif

namespace harvalo {
namespace {

using testing::TempFolder;

TEST(OriginMarkTest, TheZoneInformationIsWrittenAsBrowsersWriteIt) {
  EXPECT_EQ(zoneIdentifierText("https://h.example/a.jpg?t=1", "https://h.example/page.html"),
            "[ZoneTransfer]\r\nZoneId=3\r\nReferrerUrl=https://h.example/page.html\r\nHostUrl=https://h.example/a.jpg?t=1\r\n");
  EXPECT_EQ(zoneIdentifierText("https://h.example/a.jpg", ""), "[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://h.example/a.jpg\r\n");
}

#ifndef _WIN32
std::string attribute(const std::string& path, const char* name) {
  char value[1024];
  const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? std::string("(none)") : std::string(value, static_cast<size_t>(size));
}

TEST(OriginMarkTest, LinuxKeepsTheOriginInTheFilesAttributesWhereTheFileSystemTakesThem) {
  TempFolder folder;
  folder.write("probe", "");
  if (::setxattr(folder.file("probe").c_str(), "user.probe", "1", 1, 0) != 0) {
    GTEST_SKIP() << "this file system keeps no user attributes";
  }
  folder.write("a.part", "bytes");
  writeOriginAttributes(folder.file("a.part"), "http://h.example/a.jpg?t=1", "http://h.example/p.html", ::setxattr);
  // A rename keeps them: the part file takes its name after it is marked.
  std::filesystem::rename(folder.file("a.part"), folder.file("a.jpg"));
  EXPECT_EQ(attribute(folder.file("a.jpg"), "user.xdg.origin.url"), "http://h.example/a.jpg?t=1");
  EXPECT_EQ(attribute(folder.file("a.jpg"), "user.xdg.referrer.url"), "http://h.example/p.html");
  EXPECT_EQ(folder.read("a.jpg"), "bytes");
  // Without a page, no referrer.
  folder.write("b.jpg", "b");
  writeOriginAttributes(folder.file("b.jpg"), "http://h.example/b.jpg", "", ::setxattr);
  EXPECT_EQ(attribute(folder.file("b.jpg"), "user.xdg.origin.url"), "http://h.example/b.jpg");
  EXPECT_EQ(attribute(folder.file("b.jpg"), "user.xdg.referrer.url"), "(none)");
}

TEST(OriginMarkTest, AFileSystemThatRefusesTheAttributesLeavesTheFileAsItWas) {
  TempFolder folder;
  folder.write("a.jpg", "bytes");
  for (int refusal : {ENOTSUP, EPERM, ENOSPC, E2BIG}) {
    static int refused;
    refused = refusal;
    int asked = 0;
    static int* count;
    count = &asked;
    writeOriginAttributes(folder.file("a.jpg"), "http://h.example/a.jpg", "http://h.example/p.html",
                          [](const char*, const char*, const void*, size_t, int) {
                            ++*count;
                            errno = refused;
                            return -1;
                          });
    EXPECT_EQ(asked, 2) << refusal;  // each tried once, and nothing else done
    EXPECT_EQ(folder.read("a.jpg"), "bytes");
    EXPECT_EQ(attribute(folder.file("a.jpg"), "user.xdg.origin.url"), "(none)");
  }
}
#else
// The attachment services where Windows has them, else the stream itself where the volume keeps
// named streams: either way the file's bytes stay, and the folder holds no other entry.
TEST(OriginMarkTest, WindowsMarksTheZoneWithoutTouchingTheBytesOrTheFolder) {
  TempFolder folder;
  folder.write("a.jpg", "bytes");
  writeZoneInformation(folder.file("a.jpg"), "http://h.example/a.jpg?t=1", "http://h.example/p.html");
  EXPECT_EQ(folder.read("a.jpg"), "bytes");
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) entries.push_back(entry.path().filename().string());
  EXPECT_EQ(entries, std::vector<std::string>{"a.jpg"});
  // A file that is not there is no failure.
  writeZoneInformation(folder.file("gone.jpg"), "http://h.example/gone.jpg", "");
}
#endif

}  // namespace
}  // namespace harvalo
