// The arguments that a recorder (standin::InstallRecorder) was started with, as a program reads
// them from its command line by the usual rules: one list per start.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "runtime/gbk.h"
#include "runtime/text.h"
#include "tests/win/standin_tool.h"
#include "tests/win/support/test_support.h"

inline std::vector<TextList> RecordedStarts(const Text& exe) {
  std::vector<TextList> starts;
  const Text all = ReadTextFile(standin::ArgumentsFile(exe));
  for (size_t at = 0, end; (end = all.find("\r\n", at)) != Text::npos; at = end + 2) {
    // The recorder notes what follows its own name; any name stands in for it.
    std::wstring line = L"x " + WideFromGbk(all.substr(at, end - at));
    int n = 0;
    wchar_t** argv = CommandLineToArgvW(line.c_str(), &n);
    TextList args;
    for (int i = 1; i < n; ++i) args.push_back(GbkFromWide(argv[i]));
    LocalFree(argv);
    starts.push_back(args);
  }
  return starts;
}
