#include "runner/console_runner_internal.h"

#include <tlhelp32.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "runtime/gbk.h"
#include "runtime/platform.h"

OutputReceiver RunnerReceiver = nullptr;
bool RunnerBusy = false;
Text RunnerOutput;
Text RunnerLastOutput;
bool RunnerCutOff = false;
SECURITY_ATTRIBUTES RunnerPipeAttributes = {};
ScopedHandle RunnerPipeRead;
ScopedHandle RunnerPipeWrite;
STARTUPINFOW RunnerStartupInfo = {};
ScopedProcessInfo RunnerProcessInfo;
DWORD RunnerByteCount = 0;
Bytes RunnerReadBuffer;
DWORD RunnerExitCode = 0;
RunnerJobRefusal RunnerRefuseJobForTests = RunnerJobRefusal::None;

namespace {

// After the command has ended, what is still in the pipe is read, up to this much: a
// background process that inherited the write end may go on writing forever.
constexpr DWORD kTailLimit = 1 << 20;
// How long a command ended at its time limit is given to be gone.
constexpr DWORD kEndWaitMs = 5000;
// How often the process list is read for a tree ended without a job.
constexpr int kEndRounds = 16;

// A pipe whose read end can be waited on: a named pipe, overlapped on our side, with an ordinary
// inheritable write end for the child. A name stays taken while a background process of an ended
// run holds its write end, also after our process has gone and its id is given again: a taken
// name is passed over.
bool OpenPipe() {
  static unsigned runs = 0;
  std::wstring name;
  for (int tries = 0; tries < 64 && !RunnerPipeRead.IsValid(); ++tries) {
    name = L"\\\\.\\pipe\\qvapk-runner-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++runs);
    RunnerPipeRead.Attach(CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr));
  }
  if (!RunnerPipeRead.IsValid()) return false;
  RunnerPipeAttributes.nLength = sizeof(RunnerPipeAttributes);
  RunnerPipeAttributes.lpSecurityDescriptor = nullptr;
  RunnerPipeAttributes.bInheritHandle = TRUE;
  RunnerPipeWrite.Attach(CreateFileW(name.c_str(), GENERIC_WRITE, 0, &RunnerPipeAttributes,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return RunnerPipeWrite.IsValid();
}

// The one read under way on the read end, at most 1023 bytes into a fresh zeroed block, so that
// the wait can include the output.
class PipeRead {
 public:
  enum class State { Running, Done, Closed };

  PipeRead() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~PipeRead() { Cancel(); }
  PipeRead(const PipeRead&) = delete;
  PipeRead& operator=(const PipeRead&) = delete;

  bool Usable() const { return event_.IsValid(); }
  HANDLE Event() const { return event_; }
  bool Active() const { return active_; }

  // Inactive afterwards when no writer is left.
  void Start() {
    RunnerReadBuffer.assign(1024, 0);
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_;
    active_ = ReadFile(RunnerPipeRead, RunnerReadBuffer.data(), 1023, nullptr, &overlapped_) ||
              GetLastError() == ERROR_IO_PENDING;
  }

  // Done puts the count of bytes read in RunnerByteCount. Closed: no writer is left.
  State Finish(bool wait) {
    if (!active_) return State::Closed;
    RunnerByteCount = 0;
    if (GetOverlappedResult(RunnerPipeRead, &overlapped_, &RunnerByteCount, wait)) {
      active_ = false;
      return State::Done;
    }
    if (GetLastError() == ERROR_IO_INCOMPLETE) return State::Running;
    active_ = false;
    return State::Closed;
  }

  // True when the read had finished with bytes before it could be called off.
  bool Cancel() {
    if (!active_) return false;
    CancelIo(RunnerPipeRead);
    return Finish(true) == State::Done && RunnerByteCount != 0;
  }

 private:
  ScopedHandle event_;
  OVERLAPPED overlapped_ = {};
  bool active_ = false;
};

// The bytes of the finished read up to the first zero byte join the output.
void TakeRead() {
  RunnerOutput += reinterpret_cast<const char*>(RunnerReadBuffer.data());
  RunnerLastOutput = RunnerOutput;
  if (RunnerReceiver) RunnerReceiver(RunnerOutput);
}

// Starts the interpreter on the line, with the run's standard handles; true when it runs.
bool StartInterpreter(std::wstring line, DWORD flags, PROCESS_INFORMATION* started) {
  *started = PROCESS_INFORMATION{};
  return CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                        &RunnerStartupInfo, started) != 0;
}

bool AssignToJob(HANDLE job) {
  return RunnerRefuseJobForTests == RunnerJobRefusal::None &&
         AssignProcessToJobObject(job, RunnerProcessInfo.process);
}

// Ends every process in the job once its last handle closes: when the tool is ended from outside
// (Task Manager, a crash) while a command runs, the system takes the command's whole tree with
// it, and no orphan goes on holding the working files. Off again, the job's processes outlive it.
void SetEndWithJob(HANDLE job, bool on) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = on ? JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE : 0;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
}

// The job of one run. A command that has ended by itself may leave a process meant to stay,
// such as the server adb starts: when the run is left in any way, the limit comes off before the
// handle closes, so closing it ends nothing.
class CommandJob {
 public:
  CommandJob() = default;
  CommandJob(const CommandJob&) = delete;
  CommandJob& operator=(const CommandJob&) = delete;
  ~CommandJob() {
    if (handle_.IsValid()) SetEndWithJob(handle_, false);
  }

  const ScopedHandle& Handle() const { return handle_; }
  void Take(ScopedHandle job) { handle_ = std::move(job); }

 private:
  ScopedHandle handle_;
};

// The command and all it starts share a job, so that a command past its time limit goes with its
// whole tree, and so does a command whose tool is ended: a program started by the interpreter
// must not outlive either. It was started suspended, so nothing it starts can escape the job.
// Where the tool itself runs in a job that allows no nesting (Windows 7, some launchers), the
// command cannot join one: as it has not run yet, it is started once more outside the tool's
// job. Where that is not allowed either, it runs without a job, and EndTree finds its tree by the
// processes' parents.
ScopedHandle PutInJob(const std::wstring& line) {
  ScopedHandle job(CreateJobObjectW(nullptr, nullptr));
  if (job.IsValid()) SetEndWithJob(job, true);
  if (job.IsValid() && !AssignToJob(job)) {
    PROCESS_INFORMATION again = {};
    if (RunnerRefuseJobForTests != RunnerJobRefusal::AssignmentAndBreakaway &&
        StartInterpreter(line, CREATE_SUSPENDED | CREATE_BREAKAWAY_FROM_JOB, &again)) {
      TerminateProcess(RunnerProcessInfo.process, 1);
      RunnerProcessInfo.Attach(again);
      if (!AssignProcessToJobObject(job, RunnerProcessInfo.process)) job.Close();
    } else {
      job.Close();
    }
  }
  ResumeThread(RunnerProcessInfo.thread);
  return job;
}

ULONGLONG CreationTime(HANDLE process) {
  FILETIME created = {}, exited = {}, kernel = {}, user = {};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return static_cast<ULONGLONG>(created.dwHighDateTime) << 32 | created.dwLowDateTime;
}

// Ends the command's process and every process descended from it, found in the system's process
// list by their parents' ids. An id is given again once its process has gone and every handle to
// it is closed, so each process ended here stays held until the end, and a process counts as a
// child only when it was created no earlier than the holder of its parent's id. A process may
// start another while the tree is being ended: the list is read again until it shows no new one.
void EndTreeByParents() {
  struct Member {
    DWORD id;
    ULONGLONG created;
  };
  std::vector<Member> tree = {
      {RunnerProcessInfo.processId, CreationTime(RunnerProcessInfo.process)}};
  const auto member = [&tree](DWORD id) {
    return std::find_if(tree.begin(), tree.end(), [id](const Member& m) { return m.id == id; });
  };
  std::vector<ScopedHandle> held;
  TerminateProcess(RunnerProcessInfo.process, 1);
  for (int round = 0; round < kEndRounds; ++round) {
    ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.IsValid()) break;
    bool found = false;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
      const auto parent = member(entry.th32ParentProcessID);
      if (parent == tree.end() || member(entry.th32ProcessID) != tree.end()) continue;
      const ULONGLONG parentCreated = parent->created;
      ScopedHandle process(
          OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                      entry.th32ProcessID));
      if (!process.IsValid()) continue;
      const ULONGLONG created = CreationTime(process);
      if (created < parentCreated) continue;
      TerminateProcess(process, 1);
      tree.push_back({entry.th32ProcessID, created});
      held.push_back(std::move(process));
      found = true;
    }
    if (!found) break;
  }
  // Gone, and with them the files they held.
  const ULONGLONG start = GetTickCount64();
  for (const ScopedHandle& process : held) {
    const ULONGLONG spent = GetTickCount64() - start;
    if (spent >= kEndWaitMs) break;
    WaitForSingleObject(process, static_cast<DWORD>(kEndWaitMs - spent));
  }
}

void EndTree(const ScopedHandle& job) {
  RunnerCutOff = true;
  if (!job.IsValid() || !TerminateJobObject(job, 1)) EndTreeByParents();
  WaitForSingleObject(RunnerProcessInfo.process, kEndWaitMs);
}

// Sleeps until a window message, output or the command's end comes, reads output as it comes and
// dispatches the messages, and returns once the command has ended or been ended at the limit.
void WaitForEnd(PipeRead& read, unsigned timeLimitMs, const ScopedHandle& job) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    DWORD wait = INFINITE;
    if (timeLimitMs != kRunWithoutLimit) {
      const ULONGLONG spent = GetTickCount64() - start;
      wait = spent >= timeLimitMs ? 0 : static_cast<DWORD>(timeLimitMs - spent);
    }
    // The process first: once it has ended, what it left in the pipe is the tail's.
    const HANDLE waits[2] = {RunnerProcessInfo.process, read.Event()};
    const DWORD count = read.Active() ? 2 : 1;
    const DWORD woke = MsgWaitForMultipleObjects(count, waits, FALSE, wait, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) return;
    if (woke == WAIT_TIMEOUT) {
      EndTree(job);
      return;
    }
    if (count == 2 && woke == WAIT_OBJECT_0 + 1 && read.Finish(false) == PipeRead::State::Done) {
      if (RunnerByteCount) TakeRead();
      read.Start();
    }
    ProcessPendingMessages();
  }
}

// What is waiting in the pipe after the end, bounded.
void ReadTail(PipeRead& read) {
  DWORD tail = 0;
  while (read.Active() && tail < kTailLimit) {
    // The wait also lets a read that has just been served finish.
    if (WaitForSingleObject(read.Event(), 0) != WAIT_OBJECT_0) {
      if (read.Cancel()) TakeRead();
      return;
    }
    if (read.Finish(true) != PipeRead::State::Done) return;
    if (RunnerByteCount) TakeRead();
    tail += RunnerByteCount ? RunnerByteCount : 1;
    read.Start();
  }
}

// The end of every run, also when a receiver throws: the run's handles closed, the flag down.
struct RunEnd {
  ~RunEnd() {
    RunnerPipeWrite.Close();
    RunnerPipeRead.Close();
    RunnerProcessInfo.thread.Close();
    RunnerProcessInfo.process.Close();
    RunnerBusy = false;
  }
};

}  // namespace

Text RunConsoleCommand(const Text& commandLine, unsigned timeLimitMs) {
  // All runs share the globals above: one at a time.
  if (RunnerBusy) return Text();
  RunnerBusy = true;
  RunEnd end;
  RunnerOutput.clear();
  RunnerCutOff = false;
  if (!OpenPipe()) return Text();

  RunnerStartupInfo.cb = sizeof(RunnerStartupInfo);
  RunnerStartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  RunnerStartupInfo.wShowWindow = SW_HIDE;
  RunnerStartupInfo.hStdOutput = RunnerPipeWrite;
  RunnerStartupInfo.hStdError = RunnerPipeWrite;

  // cmd.exe drops the first and the last quote of what follows /c, so the command goes in one
  // more pair of quotes: a quoted program path with a blank then stays quoted.
  Text line =
      PlatformKind() == 3 ? "cmd.exe /c \"" + commandLine + "\"" : "command.com /c " + commandLine;
  // The W function, so a GBK path reaches the interpreter intact whatever the ANSI code page.
  std::wstring wide = WideFromGbk(line);
  PROCESS_INFORMATION started = {};
  const bool ok = StartInterpreter(wide, CREATE_SUSPENDED, &started);
  RunnerProcessInfo.Attach(started);
  CommandJob job;
  if (ok) job.Take(PutInJob(wide));
  RunnerPipeWrite.Close();

  PipeRead read;
  if (!read.Usable()) return Text();
  read.Start();
  if (ok) WaitForEnd(read, timeLimitMs, job.Handle());
  ReadTail(read);
  if (ok) GetExitCodeProcess(RunnerProcessInfo.process, &RunnerExitCode);
  return RunnerOutput;
}
