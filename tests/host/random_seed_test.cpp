#include <gtest/gtest.h>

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

}  // namespace
