// Runs a command that waits about three seconds through the console runner and prints the
// runner's CPU time as a share of the wall time. A waiting run should cost next to nothing.
#include <windows.h>

#include <cstdio>

#include "runner/console_runner.h"

namespace {

double CpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto secs = [](const FILETIME& t) {
    return (static_cast<double>(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e7;
  };
  return secs(kernel) + secs(user);
}

Text ChildPath() {
  Text path = QVAPK_TESTBIN_DIR;
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return "\"" + path + "\\testchild.exe\"";
}

}  // namespace

int main() {
  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  double cpu0 = CpuSeconds();
  QueryPerformanceCounter(&t0);
  Text out = RunConsoleCommand(ChildPath() + " out 5 sleep 3000 out 5");
  QueryPerformanceCounter(&t1);
  double cpu = CpuSeconds() - cpu0;
  double wall = static_cast<double>(t1.QuadPart - t0.QuadPart) / freq.QuadPart;
  double share = wall > 0 ? 100.0 * cpu / wall : 0;
  std::printf("runner: wall %.2f s, cpu %.3f s, cpu share %.2f%% (output %u bytes)\n", wall, cpu,
              share, static_cast<unsigned>(out.size()));
  return share < 5.0 ? 0 : 1;
}
