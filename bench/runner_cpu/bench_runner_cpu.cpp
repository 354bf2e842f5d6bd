// Runs a command that waits about three seconds through the console runner and prints the
// runner's CPU time as a share of the wall time. A waiting run should cost next to nothing.
// With the argument "direct" it starts the same command line without the runner and waits for
// it, the yardstick for what the runner adds (to this process and to the wineserver).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runner/console_runner.h"
#include "runtime/gbk.h"
#include "runtime/scoped_win.h"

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

// The interpreter line the runner would start, started as the runner starts it but writing to
// this program's own output, and waited for.
void RunDirect(const Text& command) {
  std::wstring line = WideFromGbk("cmd.exe /c \"" + command + "\"");
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    return;
  }
  const ScopedProcessInfo started(pi);
  WaitForSingleObject(started.process, INFINITE);
}

}  // namespace

int main(int argc, char** argv) {
  const bool direct = argc > 1 && std::strcmp(argv[1], "direct") == 0;
  const Text command = ChildPath() + " out 5 sleep 3000 out 5";
  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  double cpu0 = CpuSeconds();
  QueryPerformanceCounter(&t0);
  Text out;
  if (direct) {
    RunDirect(command);
  } else {
    out = RunConsoleCommand(command);
  }
  QueryPerformanceCounter(&t1);
  double cpu = CpuSeconds() - cpu0;
  double wall = static_cast<double>(t1.QuadPart - t0.QuadPart) / freq.QuadPart;
  double share = wall > 0 ? 100.0 * cpu / wall : 0;
  std::printf("%s: wall %.2f s, cpu %.3f s, cpu share %.2f%% (output %u bytes)\n",
              direct ? "direct" : "runner", wall, cpu, share, static_cast<unsigned>(out.size()));
  return share < 5.0 ? 0 : 1;
}
