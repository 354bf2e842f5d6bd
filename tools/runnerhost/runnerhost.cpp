// runnerhost LIMIT FILE: runs the command line that FILE holds (GBK, as the tool builds its
// lines) through the console runner, with a time limit of LIMIT milliseconds ("none" for none),
// and prints what the command printed.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runner/console_runner.h"
#include "runtime/files.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: runnerhost LIMIT|none FILE\n");
    return 2;
  }
  Bytes command;
  if (!FileReadAll(argv[2], &command)) {
    std::fprintf(stderr, "runnerhost: cannot read %s\n", argv[2]);
    return 2;
  }
  const unsigned limit = std::strcmp(argv[1], "none") == 0
                             ? kRunWithoutLimit
                             : static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
  const Text output = RunConsoleCommand(TextFromBytes(command), limit);
  std::fwrite(output.data(), 1, output.size(), stdout);
  return 0;
}
