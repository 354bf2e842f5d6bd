// What the host tests need of the platform: the program's place and starting programs. There is
// no window system here, so message pumping does nothing.
#include <unistd.h>

#include <cstdlib>

#include "runtime/platform.h"

void ProcessPendingMessages() {}

int PlatformKind() { return 3; }

Text ProgramPath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return Text();
  Text path(buf, static_cast<size_t>(n));
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

bool SetCurrentDir(const Text& dir) { return chdir(dir.c_str()) == 0; }

Text ProcessCommandLine() { return Text(); }

bool StartProgramHidden(const Text&, const Text& commandLine, bool wait) {
  Text line = wait ? commandLine : commandLine + " &";
  return std::system(line.c_str()) != -1;
}

bool RegistryWrite(RegistryRoot, const Text&, const Text&) { return false; }

bool ShellOpen(const Text&) { return false; }
