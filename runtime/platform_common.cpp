#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "runtime/platform.h"
#include "runtime/random_seed.h"

namespace {
Text g_program_dir_override;
bool g_program_dir_overridden = false;
}  // namespace

void OverrideProgramDirForTests(const Text& dir) {
  g_program_dir_override = dir;
  g_program_dir_overridden = true;
}

Text ProgramDir() {
  if (g_program_dir_overridden) return g_program_dir_override;
  Text path = ProgramPath();
  int cut = TextFindLastByte(path, '\\');
  return cut < 0 ? Text() : TextPiece(path, 1, cut - 1);
}

Text ProgramFileName() {
  Text path = ProgramPath();
  int cut = TextFindLastByte(path, '\\');
  return cut < 0 ? path : TextFrom(path, cut + 1);
}

void RandomSeedFor(long long seconds, unsigned long processId) {
  // Both inputs are spread over all bits, so neighbouring times or process ids give unrelated
  // seeds (the generator's first numbers depend mostly on the low bits).
  uint64_t x = static_cast<uint64_t>(seconds) +
               0x9E3779B97F4A7C15ull * (static_cast<uint64_t>(processId) + 1);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  std::srand(static_cast<unsigned>(x ^ (x >> 32)));
}

void RandomSeed() {
  RandomSeedFor(static_cast<long long>(std::time(nullptr)), static_cast<unsigned long>(getpid()));
}

int RandomNumber(int lo, int hi) {
  if (hi <= lo) return lo;
  return lo + static_cast<int>(std::rand() % (hi - lo + 1));
}
