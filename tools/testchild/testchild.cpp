// testchild ACTION...: actions run in order.
//   out N      writes N bytes of the pattern 0123456789 to standard output, in one write
//   err TEXT   writes TEXT to standard error
//   hex HEX    writes the bytes given in hexadecimal to standard output, in one write
//   sleep MS   sleeps
//   flood MS   writes to standard output without pause for that long, or until a write fails
//   exit CODE  ends with that exit code
//   spawn MS   starts a copy of itself that sleeps MS, detached and sharing no handle, as adb
//              starts its server, and does not wait for it
//   take NAME MS  waits at most MS for the named mutex and prints "held" or "not held"; a mutex
//              taken is never let go, so that it is left abandoned when the program ends
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD n = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const char* what = argv[i];
    const char* arg = argv[i + 1];
    if (std::strcmp(what, "out") == 0) {
      std::string s(static_cast<size_t>(std::atoi(arg)), '\0');
      for (size_t k = 0; k < s.size(); ++k) s[k] = static_cast<char>('0' + k % 10);
      WriteFile(out, s.data(), static_cast<DWORD>(s.size()), &n, nullptr);
    } else if (std::strcmp(what, "err") == 0) {
      WriteFile(err, arg, static_cast<DWORD>(std::strlen(arg)), &n, nullptr);
    } else if (std::strcmp(what, "hex") == 0) {
      std::string s;
      for (const char* p = arg; p[0] && p[1]; p += 2) {
        char pair[3] = {p[0], p[1], 0};
        s.push_back(static_cast<char>(std::strtol(pair, nullptr, 16)));
      }
      WriteFile(out, s.data(), static_cast<DWORD>(s.size()), &n, nullptr);
    } else if (std::strcmp(what, "sleep") == 0) {
      Sleep(static_cast<DWORD>(std::atoi(arg)));
    } else if (std::strcmp(what, "flood") == 0) {
      const char line[] = "flood flood flood flood flood flood flood flood flood flood\r\n";
      const DWORD end = GetTickCount() + static_cast<DWORD>(std::atoi(arg));
      while (static_cast<LONG>(end - GetTickCount()) > 0 &&
             WriteFile(out, line, sizeof(line) - 1, &n, nullptr)) {
      }
    } else if (std::strcmp(what, "take") == 0 && i + 2 < argc) {
      HANDLE mutex = CreateMutexA(nullptr, FALSE, arg);
      const DWORD ms = static_cast<DWORD>(std::atoi(argv[++i + 1]));
      const DWORD woke = mutex ? WaitForSingleObject(mutex, ms) : WAIT_FAILED;
      const bool held = woke == WAIT_OBJECT_0 || woke == WAIT_ABANDONED;
      const char* said = held ? "held" : "not held";
      WriteFile(out, said, static_cast<DWORD>(std::strlen(said)), &n, nullptr);
    } else if (std::strcmp(what, "spawn") == 0) {
      wchar_t self[MAX_PATH] = {};
      GetModuleFileNameW(nullptr, self, MAX_PATH);
      std::wstring line = L"\"" + std::wstring(self) + L"\" sleep ";
      for (const char* p = arg; *p; ++p) line.push_back(static_cast<wchar_t>(*p));
      STARTUPINFOW si = {};
      si.cb = sizeof(si);
      PROCESS_INFORMATION pi = {};
      if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                         nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
      }
    } else if (std::strcmp(what, "exit") == 0) {
      return std::atoi(arg);
    }
  }
  return 0;
}
