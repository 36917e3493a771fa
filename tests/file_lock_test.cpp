// The lock file: one holder at a time, released by unlocking or with its holder; the holder's name
// readable by the others while it holds the lock; and a lock file that is no plain file (a folder,
// a link, a FIFO someone holds open) or that may not be opened is never used, and never waited on.
#include "file_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "failure.h"
#include "temp_folder.h"

namespace harvalo {
namespace {

TEST(FileLockTest, OneHolderAtATime) {
  testing::TempFolder folder;
  const std::string path = folder.file("keyurl.lock");
  FileLock first, second;
  EXPECT_TRUE(first.tryLock(path));
  EXPECT_TRUE(folder.exists("keyurl.lock"));
  EXPECT_FALSE(second.tryLock(path));
  EXPECT_FALSE(second.locked());
  first.unlock();
  EXPECT_TRUE(second.tryLock(path));
  {
    FileLock third;
    EXPECT_FALSE(third.tryLock(path));
  }
  second.unlock();
  {
    FileLock fourth;
    EXPECT_TRUE(fourth.tryLock(path));
  }  // released with its holder
  EXPECT_TRUE(first.tryLock(path));
  EXPECT_EQ(folder.read("keyurl.lock"), "");  // a holder without a name leaves it empty
}

TEST(FileLockTest, TheHoldersNameIsReadWhileItHolds) {
  testing::TempFolder folder;
  const std::string path = folder.file("keyurl.lock");
  EXPECT_EQ(FileLock::holderOf(path), "");  // no file yet
  {
    FileLock crawler;
    ASSERT_TRUE(crawler.tryLock(path, "Harvalo"));
    EXPECT_EQ(FileLock::holderOf(path), "Harvalo");
    FileLock other;
    EXPECT_FALSE(other.tryLock(path, "seiri"));
    EXPECT_EQ(FileLock::holderOf(path), "Harvalo");  // a failed try writes nothing
  }
  FileLock organizer;
  ASSERT_TRUE(organizer.tryLock(path, "seiri"));
  EXPECT_EQ(FileLock::holderOf(path), "seiri");  // the longer name before it is gone whole
}

TEST(FileLockTest, ALockFileThatIsNoPlainFileIsNeverUsed) {
  struct Case {
    const char* what;
    std::function<void(const testing::TempFolder&)> make;
    Mendable mendable;
  } cases[] = {
      {"a folder", [](const testing::TempFolder& f) { std::filesystem::create_directory(f.file("keyurl.lock")); },
       Mendable::kNotAPlainFile},
#ifndef _WIN32
      {"a link to a file",
       [](const testing::TempFolder& f) {
         f.write("elsewhere", "precious");
         std::filesystem::create_symlink(f.file("elsewhere"), f.file("keyurl.lock"));
       },
       Mendable::kNotAPlainFile},
      {"a link to nowhere",
       [](const testing::TempFolder& f) { std::filesystem::create_symlink(f.file("nowhere"), f.file("keyurl.lock")); },
       Mendable::kNotAPlainFile},
      {"a FIFO", [](const testing::TempFolder& f) { ASSERT_EQ(::mkfifo(f.file("keyurl.lock").c_str(), 0600), 0); },
       Mendable::kNotAPlainFile},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder folder;
    c.make(folder);
    const std::string path = folder.file("keyurl.lock");
#ifndef _WIN32
    // Someone holds the FIFO open for reading: a plain open for writing would go through, one for
    // reading would wait for a writer for ever.
    const int reader = std::filesystem::is_fifo(path) ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
#endif
    FileLock lock;
    try {
      lock.tryLock(path, "Harvalo");
      ADD_FAILURE() << "taken";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.mendable(), c.mendable);
      EXPECT_EQ(failure.place(), path);
    }
    EXPECT_FALSE(lock.locked());
    EXPECT_EQ(FileLock::holderOf(path), "");  // at once, whatever is there
#ifndef _WIN32
    if (reader >= 0) ::close(reader);
#endif
    if (folder.exists("elsewhere")) {
      EXPECT_EQ(folder.read("elsewhere"), "precious");
    }
    EXPECT_FALSE(folder.exists("nowhere"));
  }
}

#ifndef _WIN32
TEST(FileLockTest, ALockFileThatMayNotBeOpenedIsAFailureToMend) {
  if (::geteuid() == 0) GTEST_SKIP() << "root opens it all the same";
  testing::TempFolder folder;
  folder.write("keyurl.lock", "Harvalo");
  std::filesystem::permissions(folder.file("keyurl.lock"), std::filesystem::perms::none);
  FileLock lock;
  try {
    lock.tryLock(folder.file("keyurl.lock"), "sinki");
    ADD_FAILURE() << "taken";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.mendable(), Mendable::kNoPermission);
  }
  EXPECT_EQ(FileLock::holderOf(folder.file("keyurl.lock")), "");
}
#endif

}  // namespace
}  // namespace harvalo
