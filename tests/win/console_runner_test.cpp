#include <windows.h>

#include <gtest/gtest.h>

#include "runner/console_runner.h"
#include "runner/console_runner_internal.h"
#include "runtime/files.h"
#include "runtime/gbk.h"
#include "tests/win/process_list.h"
#include "tests/win/support/test_support.h"

namespace {

std::vector<Text> g_received;
void Record(const Text& output) { g_received.push_back(output); }

class ConsoleRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_received.clear();
    RunnerReceiver = Record;
    child_ = "\"" + TestBinDir() + "\\testchild.exe\"";
  }
  void TearDown() override { RunnerReceiver = nullptr; }
  Text child_;
};

TEST_F(ConsoleRunnerTest, CommandWithoutOutputCallsNoReceiverAndKeepsLastOutput) {
  RunnerLastOutput = "from before";
  EXPECT_EQ(RunConsoleCommand("rem nothing"), "");
  EXPECT_TRUE(g_received.empty());
  EXPECT_EQ(RunnerLastOutput, "from before");
  EXPECT_FALSE(RunnerBusy);
}

TEST_F(ConsoleRunnerTest, LongOutputArrivesInReadsOfAtMost1023Bytes) {
  Text result = RunConsoleCommand(child_ + " out 5000");
  ASSERT_EQ(result.size(), 5000u);
  EXPECT_EQ(result.substr(0, 12), "012345678901");
  ASSERT_GE(g_received.size(), 5u);  // 5000 bytes cannot come in fewer reads of 1023
  // Every call gets the whole text gathered so far, growing by at most one read.
  for (size_t i = 0; i < g_received.size(); ++i) {
    const Text& before = i ? g_received[i - 1] : Text();
    EXPECT_EQ(g_received[i].compare(0, before.size(), before), 0) << "call " << i;
    EXPECT_LE(g_received[i].size() - before.size(), 1023u) << "call " << i;
  }
  EXPECT_EQ(g_received.back(), result);
  EXPECT_EQ(RunnerLastOutput, result);
  EXPECT_EQ(RunnerOutput, result);
}

TEST_F(ConsoleRunnerTest, StandardErrorReachesTheOutputInOrder) {
  Text result = RunConsoleCommand(child_ + " out 3 sleep 200 err E1 sleep 200 out 2");
  EXPECT_EQ(result, "012E101");
}

TEST_F(ConsoleRunnerTest, ZeroByteCutsTheReadThatHoldsIt) {
  EXPECT_EQ(RunConsoleCommand(child_ + " hex 6162006364"), "ab");
  g_received.clear();
  // A read that begins with a zero byte adds nothing, yet the receiver hears of it.
  EXPECT_EQ(RunConsoleCommand(child_ + " hex 0078797a"), "");
  ASSERT_FALSE(g_received.empty());
  EXPECT_EQ(g_received.front(), "");
}

TEST_F(ConsoleRunnerTest, BackgroundProcessHoldingThePipeDoesNotHoldTheRun) {
  // One that only holds the pipe, and one that goes on writing into it after the end.
  for (const char* background : {" sleep 8000", " flood 8000"}) {
    SCOPED_TRACE(background);
    DWORD start = GetTickCount();
    Text result = RunConsoleCommand("start \"\" /b " + child_ + background + " & echo done");
    DWORD elapsed = GetTickCount() - start;
    EXPECT_NE(result.find("done"), Text::npos);
    EXPECT_LT(elapsed, 5000u);
  }
}

TEST_F(ConsoleRunnerTest, TimeLimitEndsTheWholeTreeAndOnlyARunStillGoing) {
  const Text dir = MakeTempDir("hang");
  ASSERT_TRUE(CopyFileTo(TestBinDir() + "\\testchild.exe", dir + "\\runner hang.exe"));
  const Text hang = "\"" + dir + "\\runner hang.exe\"";
  struct Case {
    const char* name;
    Text command;
    unsigned limitMs;
    Text output;
    bool cutOff;
    DWORD minMs;
    DWORD maxMs;
  };
  const Case cases[] = {
      // The interpreter's child and a background one it started, both never ending.
      {"past its limit",
       "start \"\" /b " + hang + " sleep 600000 & " + hang + " out 3 sleep 600000", 4000, "012",
       true, 4000, 10000},
      {"ended before its limit", child_ + " out 2 sleep 300 out 1", 5000, "010", false, 300, 4000},
      {"no limit", child_ + " out 2 sleep 1500 out 1", kRunWithoutLimit, "010", false, 1500, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DWORD start = GetTickCount();
    EXPECT_EQ(RunConsoleCommand(c.command, c.limitMs), c.output);
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_EQ(RunnerCutOff, c.cutOff);
    EXPECT_GE(elapsed, c.minMs);
    EXPECT_LT(elapsed, c.maxMs);
    EXPECT_FALSE(RunnerBusy);
  }
  EXPECT_TRUE(WaitFor([] { return ProcessesNamed(L"runner hang.exe") == 0; }, 3))
      << ProcessesNamed(L"runner hang.exe") << " left";
}

// Where the tool already runs in a job that allows no nesting, the command gets no job of its own:
// it is started again outside that job, or, where that is not allowed either, its tree is ended
// process by process. Either way nothing of it outlives the limit, not even a grandchild that
// holds the list file it writes, and the command has run once.
TEST_F(ConsoleRunnerTest, TimeLimitEndsTheWholeTreeAlsoWithoutAJobOfItsOwn) {
  const Text dir = MakeTempDir("jobless");
  ASSERT_TRUE(CopyFileTo(TestBinDir() + "\\testchild.exe", dir + "\\listhang.exe"));
  const Text ran = dir + "\\ran.txt";
  const Text list = dir + "\\list.txt";
  // The interpreter notes its run and starts a second one (the outer quotes are its to drop),
  // whose child prints, writes its errors into the list file and never ends.
  const Text command = ">>\"" + ran + "\" echo ran& cmd /c \"\"" + dir +
                       "\\listhang.exe\" out 3 sleep 600000 2>\"" + list + "\"\"";
  const struct {
    const char* name;
    RunnerJobRefusal refusal;
  } cases[] = {
      {"a job of its own", RunnerJobRefusal::None},
      {"started outside the tool's job", RunnerJobRefusal::Assignment},
      {"no job at all", RunnerJobRefusal::AssignmentAndBreakaway},
  };
  Text runs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunnerRefuseJobForTests = c.refusal;
    const DWORD start = GetTickCount();
    EXPECT_EQ(RunConsoleCommand(command, 2000), "012");
    const DWORD elapsed = GetTickCount() - start;
    RunnerRefuseJobForTests = RunnerJobRefusal::None;
    EXPECT_TRUE(RunnerCutOff);
    EXPECT_LT(elapsed, 8000u);
    runs += "ran\r\n";
    EXPECT_EQ(ReadTextFile(ran), runs);
    EXPECT_EQ(ProcessesNamed(L"listhang.exe"), 0);
    // No process holds the list file open any more: it can be had without sharing.
    const int listFile = FileOpen(list, FileAccess::Read, FileShare::None);
    EXPECT_NE(listFile, 0) << "the list file is still held";
    FileClose(listFile);
    // What a failed case left goes before the next one.
    EndProcessesNamed(L"listhang.exe");
    FileDelete(list);
  }
  FolderDeleteAll(dir);
}

// A tool ended from outside (Task Manager, a crash) while its command runs takes the command
// with it: the command's child and a background process it started are gone within a few
// seconds, with a time limit and without one.
TEST_F(ConsoleRunnerTest, ACommandIsEndedWithTheToolThatRunsIt) {
  const Text dir = MakeTempDir("orphans");
  ASSERT_TRUE(CopyFileTo(TestBinDir() + "\\testchild.exe", dir + "\\orphan.exe"));
  const Text orphan = "\"" + dir + "\\orphan.exe\"";
  const Text commandFile = dir + "\\command.txt";
  ASSERT_TRUE(WriteTextFile(commandFile, "start \"\" /b " + orphan + " sleep 600000 & " + orphan +
                                             " out 3 sleep 600000"));
  for (const char* limit : {"none", "600000"}) {
    SCOPED_TRACE(limit);
    ScopedProcessInfo host;
    ASSERT_TRUE(StartWithoutWindow(WideFromGbk("\"" + TestBinDir() + "\\runnerhost.exe\" " + limit +
                                               " \"" + commandFile + "\""),
                                   &host));
    EXPECT_TRUE(WaitFor([] { return ProcessesNamed(L"orphan.exe") == 2; }, 20))
        << ProcessesNamed(L"orphan.exe") << " running";
    // As Task Manager's "End task" ends it.
    TerminateProcess(host.process, 1);
    WaitForSingleObject(host.process, 5000);
    EXPECT_TRUE(WaitFor([] { return ProcessesNamed(L"orphan.exe") == 0; }, 5))
        << ProcessesNamed(L"orphan.exe") << " left";
    EndProcessesNamed(L"orphan.exe");
  }
  FolderDeleteAll(dir);
}

// adb starts its server as a detached process that must outlive the command that started it,
// and the tool: a command that ended by itself ends nothing it left running.
TEST_F(ConsoleRunnerTest, ADetachedProcessOfACommandThatEndedOutlivesTheRun) {
  const Text dir = MakeTempDir("server");
  ASSERT_TRUE(CopyFileTo(TestBinDir() + "\\testchild.exe", dir + "\\server.exe"));
  const Text command = "\"" + dir + "\\server.exe\" spawn 600000 out 2";
  for (unsigned limit : {kRunWithoutLimit, 20000u}) {
    SCOPED_TRACE(limit);
    EXPECT_EQ(RunConsoleCommand(command, limit), "01");
    EXPECT_FALSE(RunnerCutOff);
    // Long enough for a process ended with the run's job to be gone.
    Sleep(1500);
    EXPECT_EQ(ProcessesNamed(L"server.exe"), 1);
    EXPECT_TRUE(EndProcessesNamed(L"server.exe"));
  }
  FolderDeleteAll(dir);
}

TEST_F(ConsoleRunnerTest, QuotedProgramPathWithBlankRunsWithRedirect) {
  Text dir = MakeTempDir("with blank \xd6\xd0\xce\xc4");  // "中文"
  ASSERT_TRUE(CopyFileTo(TestBinDir() + "\\testchild.exe", dir + "\\test child.exe"));
  Text out = dir + "\\out file.txt";
  RunConsoleCommand("\"" + dir + "\\test child.exe\" out 7 >\"" + out + "\"");
  EXPECT_EQ(ReadTextFile(out), "0123456");
  EXPECT_EQ(RunConsoleCommand("\"" + dir + "\\test child.exe\" out 4"), "0123");
}

TEST_F(ConsoleRunnerTest, EachRunStartsEmptyAndTheReceiverStaysRegistered) {
  EXPECT_EQ(RunConsoleCommand(child_ + " out 3"), "012");
  EXPECT_EQ(RunConsoleCommand(child_ + " out 2"), "01");
  ASSERT_FALSE(g_received.empty());
  EXPECT_EQ(g_received.back(), "01");
}

TEST_F(ConsoleRunnerTest, ExitCode259IsAnEndLikeAnyOther) {
  DWORD start = GetTickCount();
  EXPECT_EQ(RunConsoleCommand(child_ + " out 1 exit 259"), "0");
  EXPECT_LT(GetTickCount() - start, 5000u);
}

// Handles of one run, seen from inside it.
HANDLE g_seen[3];
void RecordHandles(const Text&) {
  g_seen[0] = RunnerPipeRead;
  g_seen[1] = RunnerProcessInfo.process;
  g_seen[2] = RunnerProcessInfo.thread;
}

TEST_F(ConsoleRunnerTest, HandlesOfARunAreClosedAfterIt) {
  RunnerReceiver = RecordHandles;
  g_seen[0] = g_seen[1] = g_seen[2] = nullptr;
  RunConsoleCommand(child_ + " out 10");
  for (HANDLE h : g_seen) {
    ASSERT_NE(h, nullptr);
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(h, &flags)) << h;
  }
}

Text g_nested;
void StartNestedRun(const Text&) { g_nested = RunConsoleCommand("echo nested"); }

TEST_F(ConsoleRunnerTest, NoRunStartsWhileOneRuns) {
  RunnerReceiver = StartNestedRun;
  g_nested = "unset";
  EXPECT_EQ(RunConsoleCommand(child_ + " out 4"), "0123");
  EXPECT_EQ(g_nested, "");
  EXPECT_EQ(RunConsoleCommand("echo x& " + child_ + " exit 1 >nul"), "x\r\n");
}

// The window keeps working during a run: its timer messages are dispatched.
int g_ticks = 0;
bool g_busy_seen = false;
LRESULT CALLBACK TickProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_TIMER) {
    ++g_ticks;
    g_busy_seen = g_busy_seen || RunnerBusy;
    return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

TEST_F(ConsoleRunnerTest, WindowMessagesAreDispatchedWhileACommandRuns) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = TickProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"RunnerTickTest";
  RegisterClassW(&wc);
  HWND w = CreateWindowW(L"RunnerTickTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                         nullptr);
  ASSERT_NE(w, nullptr);
  SetTimer(w, 1, 50, nullptr);
  g_ticks = 0;
  RunConsoleCommand(child_ + " sleep 1000");
  KillTimer(w, 1);
  DestroyWindow(w);
  EXPECT_GE(g_ticks, 5);
  EXPECT_TRUE(g_busy_seen);
}

}  // namespace
