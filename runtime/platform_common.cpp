#include <cstdlib>
#include <ctime>

#include "runtime/platform.h"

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

void RandomSeed() { std::srand(static_cast<unsigned>(std::time(nullptr))); }

int RandomNumber(int lo, int hi) {
  if (hi <= lo) return lo;
  return lo + static_cast<int>(std::rand() % (hi - lo + 1));
}
