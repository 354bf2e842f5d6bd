#include "runner/console_runner.h"

#include "runtime/gbk.h"
#include "runtime/platform.h"

OutputReceiver RunnerReceiver = nullptr;
bool RunnerBusy = false;
SECURITY_ATTRIBUTES RunnerPipeAttributes = {};
HANDLE RunnerPipeRead = nullptr;
HANDLE RunnerPipeWrite = nullptr;
STARTUPINFOW RunnerStartupInfo = {};
PROCESS_INFORMATION RunnerProcessInfo = {};
DWORD RunnerByteCount = 0;
Bytes RunnerReadBuffer;
Text RunnerOutput;
Text RunnerLastOutput;
DWORD RunnerExitCode = 0;

namespace {

// How long one turn may wait for a window message or the command's end. Output does not wake
// the wait (a pipe cannot be waited on), so this bounds how late a piece of output is seen.
constexpr DWORD kTurnWaitMs = 10;
// After the command has ended, what is still in the pipe is read, up to this much: a
// background process that inherited the write end may go on writing forever.
constexpr DWORD kTailLimit = 1 << 20;

void CloseIfOpen(HANDLE* h) {
  if (*h) {
    CloseHandle(*h);
    *h = nullptr;
  }
}

// One read of what the peek found waiting: at most 1023 bytes into a fresh zeroed block, of
// which the bytes up to the first zero count.
void ReadWaitingOutput() {
  RunnerReadBuffer.assign(1024, 0);
  if (!ReadFile(RunnerPipeRead, RunnerReadBuffer.data(), 1023, &RunnerByteCount, nullptr)) {
    RunnerByteCount = 0;
  }
  RunnerOutput += reinterpret_cast<const char*>(RunnerReadBuffer.data());
  RunnerLastOutput = RunnerOutput;
  if (RunnerReceiver) RunnerReceiver(RunnerOutput);
}

bool PeekWaiting() {
  RunnerByteCount = 0;
  return PeekNamedPipe(RunnerPipeRead, nullptr, 0, nullptr, &RunnerByteCount, nullptr) &&
         RunnerByteCount != 0;
}

// The end of every run, also when a receiver throws: the run's handles closed, the flag down.
struct RunEnd {
  ~RunEnd() {
    CloseIfOpen(&RunnerPipeWrite);
    CloseIfOpen(&RunnerPipeRead);
    CloseIfOpen(&RunnerProcessInfo.hThread);
    CloseIfOpen(&RunnerProcessInfo.hProcess);
    RunnerBusy = false;
  }
};

}  // namespace

Text RunConsoleCommand(const Text& commandLine) {
  // All runs share the globals above: one at a time.
  if (RunnerBusy) return Text();
  RunnerBusy = true;
  RunEnd end;
  RunnerOutput.clear();

  RunnerPipeAttributes.nLength = sizeof(RunnerPipeAttributes);
  RunnerPipeAttributes.lpSecurityDescriptor = nullptr;
  RunnerPipeAttributes.bInheritHandle = TRUE;
  if (!CreatePipe(&RunnerPipeRead, &RunnerPipeWrite, &RunnerPipeAttributes, 0)) {
    RunnerPipeRead = RunnerPipeWrite = nullptr;
    return Text();
  }
  // Only the child may inherit the read end's counterpart; our own read end stays private.
  SetHandleInformation(RunnerPipeRead, HANDLE_FLAG_INHERIT, 0);

  RunnerStartupInfo.cb = sizeof(RunnerStartupInfo);
  RunnerStartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  RunnerStartupInfo.wShowWindow = SW_HIDE;
  RunnerStartupInfo.hStdOutput = RunnerPipeWrite;
  RunnerStartupInfo.hStdError = RunnerPipeWrite;

  // cmd.exe drops the first and the last quote of what follows /c, so the command goes in one
  // more pair of quotes: a quoted program path with a blank then stays quoted.
  Text line = PlatformKind() == 3 ? "cmd.exe /c \"" + commandLine + "\""
                                  : "command.com /c " + commandLine;
  // The W function, so a GBK path reaches the interpreter intact whatever the ANSI code page.
  std::wstring wide = WideFromGbk(line);
  RunnerProcessInfo = PROCESS_INFORMATION{};
  bool started = CreateProcessW(nullptr, &wide[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                &RunnerStartupInfo, &RunnerProcessInfo) != 0;
  CloseIfOpen(&RunnerPipeWrite);

  for (;;) {
    if (PeekWaiting()) {
      ReadWaitingOutput();
    } else if (!started || WaitForSingleObject(RunnerProcessInfo.hProcess, 0) == WAIT_OBJECT_0) {
      // Ended. Output written between the last peek and the end is still in the pipe.
      DWORD tail = 0;
      while (tail < kTailLimit && PeekWaiting()) {
        ReadWaitingOutput();
        tail += RunnerByteCount ? RunnerByteCount : 1;
      }
      if (started) GetExitCodeProcess(RunnerProcessInfo.hProcess, &RunnerExitCode);
      break;
    } else {
      // Nothing waiting and still running: sleep until a message comes or the command ends.
      MsgWaitForMultipleObjects(1, &RunnerProcessInfo.hProcess, FALSE, kTurnWaitMs, QS_ALLINPUT);
    }
    ProcessPendingMessages();
  }

  return RunnerOutput;
}
