#include "tests/win/support/test_support.h"

#include <windows.h>

#include "runtime/files.h"
#include "runtime/gbk.h"

Text WinPathFromHost(const char* hostPath) {
  Text path = hostPath;
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

Text ToolDir() { return WinPathFromHost(QVAPK_TOOL_DIR); }
Text TestBinDir() { return WinPathFromHost(QVAPK_TESTBIN_DIR); }

Text MakeTempDir(const Text& name) {
  static int counter = 0;
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  Text dir = GbkFromWide(base) + "qvapk-test-" + TextFromInt(GetCurrentProcessId()) + "-" +
             TextFromInt(++counter) + "-" + name;
  FolderDeleteAll(dir);
  CreateDirectoryW(WideFromGbk(dir).c_str(), nullptr);
  return dir;
}

bool WriteTextFile(const Text& path, const Text& bytes) {
  Bytes b = BytesFromText(bytes);
  return FileWriteBlocks(path, {&b});
}

Text ReadTextFile(const Text& path) {
  Bytes b;
  return FileReadAll(path, &b) ? TextFromBytes(b) : Text();
}

bool CopyFileTo(const Text& from, const Text& to) {
  return CopyFileW(WideFromGbk(from).c_str(), WideFromGbk(to).c_str(), FALSE) != 0;
}
