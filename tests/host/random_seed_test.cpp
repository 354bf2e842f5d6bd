#include <gtest/gtest.h>

#include <array>
#include <ctime>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "runtime/platform.h"
#include "runtime/random_seed.h"

namespace {

// The list file name that a start seeded so draws first.
int FirstListNumber(long long seconds, unsigned long processId) {
  RandomSeedFor(seconds, processId);
  return RandomNumber(0, 1000);
}

TEST(RandomSeed, StartsInTheSameSecondDrawDifferentListNames) {
  const long long second = 1797000000;
  // Process ids as Windows hands them out to copies started one after the other.
  for (unsigned long pid : {4u, 1000u, 1004u, 1008u, 23456u}) {
    EXPECT_NE(FirstListNumber(second, pid), FirstListNumber(second, pid + 4)) << pid;
  }
}

TEST(RandomSeed, StartsInDifferentSecondsDrawDifferentListNames) {
  for (long long second : {0ll, 1797000000ll, 1797000001ll}) {
    EXPECT_NE(FirstListNumber(second, 1000), FirstListNumber(second + 1, 1000)) << second;
  }
}

// What one start of the program draws for its list file names after seeding as the program
// does, and the second it seeded in (-1 when the second turned meanwhile).
struct StartDraws {
  long long second = -1;
  std::array<int, 4> numbers = {};
};

#ifndef _WIN32
// Draws in a child process of its own, so that each start has a process id of its own.
bool DrawInAChild(StartDraws* draws) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fds[0]);
    StartDraws d;
    const long long before = static_cast<long long>(std::time(nullptr));
    RandomSeed();
    for (int& n : d.numbers) n = RandomNumber(0, 1000);
    if (static_cast<long long>(std::time(nullptr)) == before) d.second = before;
    const bool written = write(fds[1], &d, sizeof d) == static_cast<ssize_t>(sizeof d);
    _exit(written ? 0 : 1);
  }
  close(fds[1]);
  const bool read = ::read(fds[0], draws, sizeof *draws) == static_cast<ssize_t>(sizeof *draws);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

TEST(RandomSeed, ProgramStartsInTheSameSecondDrawDifferentListNames) {
#ifdef _WIN32
  GTEST_SKIP() << "starts a copy of itself by fork";
#else
  // Two starts one after the other mostly fall into the same second; when not, again.
  for (int attempt = 0; attempt < 20; ++attempt) {
    StartDraws first, second;
    ASSERT_TRUE(DrawInAChild(&first));
    ASSERT_TRUE(DrawInAChild(&second));
    if (first.second < 0 || first.second != second.second) continue;
    EXPECT_NE(first.numbers, second.numbers) << "starts in the same second drew alike";
    return;
  }
  FAIL() << "no two starts fell into the same second";
#endif
}

}  // namespace
