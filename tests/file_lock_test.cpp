// The lock file: one holder at a time, released by unlocking or with its holder; the holder's name
// readable by the others while it holds the lock.
#include "file_lock.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace harvalo
