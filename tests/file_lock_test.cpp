// The lock file: one holder at a time, released by unlocking or with its holder.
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
  EXPECT_EQ(folder.read("keyurl.lock"), "");  // the file holds nothing
}

}  // namespace
}  // namespace harvalo
