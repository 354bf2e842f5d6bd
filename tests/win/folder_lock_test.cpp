// The lock of a folder's working files between processes: its name, the wait while another
// process holds it, the limit of that wait and a lock left by a process that ended.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "runner/console_runner.h"
#include "runtime/files.h"
#include "runtime/folder_lock.h"
#include "runtime/gbk.h"
#include "tests/win/support/gui_support.h"
#include "tests/win/support/test_support.h"

namespace {

TEST(FolderLockName, FollowsTheFolderWhateverTheCaseOfItsLetters) {
  const Text longPath = "C:\\" + Text(1000, 'a');
  const struct {
    Text a, b;
    bool same;
  } cases[] = {
      {"C:\\Tools\\QV", "c:\\tools\\qv", true},
      {"C:\\Tools\\QV", "C:\\Tools\\QV\\", true},
      {"C:\\QV \xb9\xa4\xbe\xdf", "c:\\qv \xb9\xa4\xbe\xdf", true},  // 工具
      {"C:\\Tools\\QV", "C:\\Tools\\QW", false},
      {"C:\\Tools\\QV", "D:\\Tools\\QV", false},
      {"C:\\Tools\\QV", "C:\\Tools\\QV\\apk", false},
      {"C:\\QV \xb9\xa4\xbe\xdf", "C:\\QV \xb9\xa4\xbe\xde", false},
      {longPath, longPath + "a", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    const std::wstring a = FolderLockName(c.a);
    EXPECT_EQ(a == FolderLockName(c.b), c.same);
    EXPECT_EQ(a.find(L'\\'), std::wstring::npos);
    EXPECT_LT(a.size(), 64u);
  }
}

class FolderLockTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDir("folder lock"); }
  void TearDown() override { FolderDeleteAll(dir_); }

  // What a child that tries to take the lock, for at most ms, says: "held" or "not held".
  Text ChildTakes(unsigned ms) {
    return RunConsoleCommand("\"" + TestBinDir() + "\\testchild.exe\" take " +
                             GbkFromWide(FolderLockName(dir_)) + " " + TextFromInt(ms));
  }

  Text dir_;
};

TEST_F(FolderLockTest, FreeLockIsTakenAtOnceAndLetGoWhenItGoes) {
  {
    const ULONGLONG start = GetTickCount64();
    FolderLock lock(dir_);
    EXPECT_TRUE(lock.Held());
    EXPECT_LT(GetTickCount64() - start, 1000u);
    EXPECT_EQ(ChildTakes(200), "not held");
    // Passed on, it is held until its new owner goes.
    FolderLock moved(std::move(lock));
    EXPECT_TRUE(moved.Held());
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(ChildTakes(200), "not held");
  }
  EXPECT_EQ(ChildTakes(2000), "held");
}

// Counts the ticks of a thread timer: window messages that reach their handler.
int g_ticks = 0;
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) { ++g_ticks; }

TEST_F(FolderLockTest, WaitGivesUpAtItsLimitAndDispatchesMessagesMeanwhile) {
  FolderLockHolder holder(dir_, 20000);
  ASSERT_TRUE(holder.Holding());
  g_ticks = 0;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, CountTick);
  const ULONGLONG start = GetTickCount64();
  FolderLock lock(dir_, 1500);
  const ULONGLONG spent = GetTickCount64() - start;
  KillTimer(nullptr, timer);
  EXPECT_FALSE(lock.Held());
  EXPECT_GE(spent, 1450u);
  EXPECT_LT(spent, 4000u);
  EXPECT_GE(g_ticks, 10);
  // Not held, it lets nothing go: the other process keeps it.
  { FolderLock again(dir_, 0); }
  EXPECT_TRUE(FolderLockHeldElsewhere(dir_));
}

TEST_F(FolderLockTest, LockOfAProcessThatEndedHoldingItIsTakenOver) {
  // This process keeps the lock's object alive, so that it outlives its holder abandoned.
  ScopedHandle keep(CreateMutexW(nullptr, FALSE, FolderLockName(dir_).c_str()));
  {
    SCOPED_TRACE("ended before the wait");
    ASSERT_EQ(ChildTakes(2000), "held");
    FolderLock lock(dir_, 0);
    EXPECT_TRUE(lock.Held());
    EXPECT_EQ(ChildTakes(200), "not held");
  }
  {
    SCOPED_TRACE("ends during the wait");
    FolderLockHolder holder(dir_, 1000);
    ASSERT_TRUE(holder.Holding());
    const ULONGLONG start = GetTickCount64();
    FolderLock lock(dir_, 20000);
    EXPECT_TRUE(lock.Held());
    EXPECT_LT(GetTickCount64() - start, 10000u);
    EXPECT_NE(WaitForSingleObject(holder.Process(), 0), WAIT_TIMEOUT) << "taken from a live one";
    EXPECT_EQ(ChildTakes(200), "not held");
  }
}

}  // namespace
