// The device poll and the right-button menu on the real main window, with a stand-in adb.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "app/handlers.h"
#include "app/main_window.h"
#include "app/texts.h"
#include "runner/console_runner.h"
#include "runtime/files.h"
#include "runtime/msgbox.h"
#include "tests/win/process_list.h"
#include "tests/win/standin_tool.h"
#include "tests/win/support/gui_support.h"
#include "tests/win/support/test_support.h"

namespace {

// 已连接的设备: and 未连接设备，请检查是否已连接并开启USB调试。 with their line ends.
const Text kConnected = "\xd2\xd1\xc1\xac\xbd\xd3\xb5\xc4\xc9\xe8\xb1\xb8:\r\n";
const Text kNotConnected =
    "\xce\xb4\xc1\xac\xbd\xd3\xc9\xe8\xb1\xb8\xa3\xac\xc7\xeb\xbc\xec\xb2\xe9\xca\xc7\xb7\xf1\xd2"
    "\xd1\xc1\xac\xbd\xd3\xb2\xa2\xbf\xaa\xc6\xf4USB\xb5\xf7\xca\xd4\xa1\xa3\r\n";

const Text kNoDeviceList = "List of devices attached\r\n\r\n";
const Text kOneDeviceList = "List of devices attached\r\nAB12\tdevice\r\n\r\n";
const Text kTwoDeviceList = "List of devices attached\r\nAB12\tdevice\r\nCD34\tdevice\r\n\r\n";

// Lists devices.txt and records its arguments; "print" says something, as any run would.
const char kAdbBatch[] =
    "@echo off\r\n"
    ">>\"%~dp0calls.txt\" echo %*\r\n"
    "if \"%1\"==\"devices\" type \"%~dp0devices.txt\"\r\n"
    "if \"%1\"==\"print\" echo some output\r\n";

// The states that the poll and the right-button menu set.
struct States {
  bool reboot;
  bool decompile;
  bool webSearch;
  bool button1Enabled;
  bool button1Visible;
};

States Current() {
  return {MainMenu()->ItemEnabled(kMenuReboot), MainMenu()->ItemEnabled(kMenuDecompile),
          MainMenu()->ItemEnabled(kMenuWebSearch), Button1()->Enabled(), Button1()->Visible()};
}

void ExpectStates(const States& actual, const States& expected, const char* where) {
  EXPECT_EQ(actual.reboot, expected.reboot) << where << ": "
                                            << "重启设备";
  EXPECT_EQ(actual.decompile, expected.decompile) << where << ": "
                                                  << "反编译";
  EXPECT_EQ(actual.webSearch, expected.webSearch) << where << ": "
                                                  << "查看有关此软件信息";
  EXPECT_EQ(actual.button1Enabled, expected.button1Enabled) << where << ": 按钮1 enabled";
  EXPECT_EQ(actual.button1Visible, expected.button1Visible) << where << ": 按钮1 visible";
}

void SetAllItemsEnabled(bool enabled) {
  for (const char* item : {kMenuReboot, kMenuDecompile, kMenuWebSearch}) {
    MainMenu()->SetItemEnabled(item, enabled);
  }
  Button1()->SetEnabled(enabled);
}

// The visible pop-up menu window (the system's window class #32768), if one is open.
HWND OpenPopup() {
  HWND popup = FindWindowW(reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(32768)), nullptr);
  return popup && IsWindowVisible(popup) ? popup : nullptr;
}

// What a thread timer saw of the pop-up before closing it.
struct PopupSeen {
  bool opened = false;
  RECT rect = {};
  States states = {};
  int ticks = 0;
};
PopupSeen g_popup;

void CALLBACK ClosePopup(HWND, UINT, UINT_PTR, DWORD) {
  ++g_popup.ticks;
  HWND popup = OpenPopup();
  if (!popup) return;
  if (!g_popup.opened) {
    g_popup.opened = true;
    GetWindowRect(popup, &g_popup.rect);
    g_popup.states = Current();
  }
  EndMenu();
}

// Runs f with a thread timer that closes any pop-up that opens meanwhile.
template <typename F>
void WithPopupCloser(F f) {
  g_popup = PopupSeen();
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, ClosePopup);
  f();
  KillTimer(nullptr, timer);
}

void PressRightButtonOnBox(int x, int y) {
  SendMessageW(static_cast<HWND>(D()->Handle()), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
}

class DevicePollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Make("poll dir"));  // a blank in the program's folder
    dir_ = folder_.Path();
    BeginAppTest();
    ASSERT_TRUE(LoadMainWindowForTest());
  }

  void TearDown() override { EndAppTest(); }

  void InstallAdb(const Text& list) {
    FolderCreate(dir_ + "\\adb");
    ASSERT_TRUE(standin::Install(dir_ + "\\adb\\adb.exe", kAdbBatch));
    SetDeviceList(list);
  }
  void SetDeviceList(const Text& list) {
    ASSERT_TRUE(WriteTextFile(dir_ + "\\adb\\devices.txt", list));
  }
  Text AdbCalls() { return ReadTextFile(dir_ + "\\adb\\calls.txt"); }

  ProgramFolder folder_;
  Text dir_;
};

TEST_F(DevicePollTest, StatesAndStatusTextFollowDevicesAndPackage) {
  struct Case {
    const char* name;
    Text list;
    bool apkLoaded;
    bool visibleBefore;  // OpenApk shows 按钮1 once a package has been read
    States expected;
    Text status;
  };
  const Case cases[] = {
      {"no device, no package",
       kNoDeviceList,
       false,
       false,
       {false, false, false, false, false},
       kNotConnected},
      {"one device and a package",
       kOneDeviceList,
       true,
       true,
       {true, true, true, true, true},
       kConnected + "1# AB12\r\n"},
      {"a package read, the button not yet shown",
       kOneDeviceList,
       true,
       false,
       {true, true, true, true, true},
       kConnected + "1# AB12\r\n"},
      {"a package but no device",
       kNoDeviceList,
       true,
       true,
       {false, true, true, false, true},
       kNotConnected},
      {"a device but no package",
       kOneDeviceList,
       false,
       false,
       {true, false, false, true, false},
       kConnected + "1# AB12\r\n"},
      {"a device, no package, the button shown",
       kOneDeviceList,
       false,
       true,
       {true, false, false, true, false},
       kConnected + "1# AB12\r\n"},
      {"two devices",
       kTwoDeviceList,
       true,
       true,
       {true, true, true, true, true},
       kConnected + "1# AB12\r\n2# CD34\r\n"},
  };
  InstallAdb(kNoDeviceList);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDeviceList(c.list);
    ApkLoaded = c.apkLoaded;
    Button1()->SetVisible(c.visibleBefore);
    SetAllItemsEnabled(true);

    OnDevicePollTimer();

    ExpectStates(Current(), c.expected, "after the poll");
    EXPECT_EQ(MsgBox()->GetText(), c.status);
    EXPECT_EQ(MsgBox1()->GetText(), "");
  }
  // The status texts, byte for byte.
  EXPECT_EQ(MsgBox()->GetText(),
            "\xd2\xd1\xc1\xac\xbd\xd3\xb5\xc4\xc9\xe8\xb1\xb8:\r\n1# AB12\r\n2# CD34\r\n");
  EXPECT_EQ(kNotConnected, kNoDevice);
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(DevicePollTest, LabelsAreRewrittenOnlyWhenTheirTextChanges) {
  InstallAdb(kOneDeviceList);
  HWND window = static_cast<HWND>(MainWindow()->Handle());
  HWND box = static_cast<HWND>(D()->Handle());
  auto paintAll = [&] {
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    ASSERT_FALSE(GetUpdateRect(window, nullptr, FALSE));
    ASSERT_FALSE(GetUpdateRect(box, nullptr, FALSE));
  };
  // Whether the poll left anything to repaint where the labels lie (they are drawn by the window
  // and by the box beneath them).
  auto labelsInvalidated = [&] {
    return GetUpdateRect(window, nullptr, FALSE) || GetUpdateRect(box, nullptr, FALSE);
  };

  OnDevicePollTimer();
  EXPECT_EQ(MsgBox()->GetText(), kConnected + "1# AB12\r\n");
  paintAll();
  OnDevicePollTimer();  // the same status and the same (empty) install output
  EXPECT_FALSE(labelsInvalidated());

  InstallLog = "Success\r\n\r\n";
  OnDevicePollTimer();
  EXPECT_EQ(MsgBox1()->GetText(), "Success\r\n\r\n");
  EXPECT_TRUE(labelsInvalidated());
  paintAll();
  OnDevicePollTimer();
  EXPECT_FALSE(labelsInvalidated());

  SetDeviceList(kTwoDeviceList);
  OnDevicePollTimer();
  EXPECT_EQ(MsgBox()->GetText(), kConnected + "1# AB12\r\n2# CD34\r\n");
  EXPECT_TRUE(labelsInvalidated());

  // An empty install output empties the label that shows text.
  InstallLog.clear();
  OnDevicePollTimer();
  EXPECT_EQ(MsgBox1()->GetText(), "");
}

// Called after every read of a run that the test starts itself: a timer tick and a right-button
// press that come while a command runs.
bool g_busy_in_receiver = false;
void PollAndPressDuringRun(const Text&) {
  g_busy_in_receiver = RunnerBusy;
  OnDevicePollTimer();
  PressRightButtonOnBox(20, 20);
}

TEST_F(DevicePollTest, TickAndRightButtonDuringARunChangeNothing) {
  InstallAdb(kOneDeviceList);
  ApkLoaded = true;
  Button1()->SetVisible(true);
  OnDevicePollTimer();
  const States before = Current();
  ExpectStates(before, {true, true, true, true, true}, "after the first poll");
  const Text status = MsgBox()->GetText();

  // Were the poll to run now, it would find no device, a new install output and no package.
  SetDeviceList(kNoDeviceList);
  InstallLog = "new output\r\n";
  ApkLoaded = false;
  RunnerReceiver = PollAndPressDuringRun;
  g_busy_in_receiver = false;
  WithPopupCloser([&] { RunConsoleCommand("\"" + dir_ + "\\adb\\adb.exe\" print"); });
  RunnerReceiver = nullptr;

  EXPECT_TRUE(g_busy_in_receiver);
  EXPECT_FALSE(g_popup.opened);
  ExpectStates(Current(), before, "after the run");
  EXPECT_EQ(MsgBox()->GetText(), status);
  EXPECT_EQ(MsgBox1()->GetText(), "");
  EXPECT_EQ(AdbCalls(), "devices\r\nprint\r\n");  // no listing during the run

  // The first poll after the run catches up.
  OnDevicePollTimer();
  ExpectStates(Current(), {false, false, false, false, true}, "after the next poll");
  EXPECT_EQ(MsgBox()->GetText(), kNotConnected);
  EXPECT_EQ(MsgBox1()->GetText(), "new output\r\n");
}

// Another tick comes while the adb-missing box of a poll is open.
States g_states_before_nested_poll;
States g_states_after_nested_poll;
Text g_status_before_nested_poll;
Text g_status_after_nested_poll;
void PollAgainWhileTheBoxIsOpen(const Text& text, const Text& caption) {
  RecordBox(text, caption);
  if (g_boxes.size() == 1) {
    g_states_before_nested_poll = Current();
    g_status_before_nested_poll = MsgBox()->GetText();
    OnDevicePollTimer();
    g_states_after_nested_poll = Current();
    g_status_after_nested_poll = MsgBox()->GetText();
  }
}

TEST_F(DevicePollTest, MissingAdbGivesTheNoDeviceStatesAndOneBoxAtATime) {
  ApkLoaded = true;
  Button1()->SetVisible(true);
  SetMessageBoxObserver(PollAgainWhileTheBoxIsOpen);
  OnDevicePollTimer();
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].first, kAdbMissing);
  // The nested tick returned at once: no second box, nothing touched.
  ExpectStates(g_states_after_nested_poll, g_states_before_nested_poll, "nested poll");
  EXPECT_EQ(g_status_after_nested_poll, g_status_before_nested_poll);
  ExpectStates(Current(), {false, true, true, false, true}, "after the poll");
  EXPECT_EQ(MsgBox()->GetText(), kNotConnected);
  // The box comes again with every poll while adb is missing.
  OnDevicePollTimer();
  EXPECT_EQ(g_boxes.size(), 2u);
}

TEST_F(DevicePollTest, RightButtonOpensTheMenuAtTheCursorAndSetsStatesAfterItCloses) {
  // The last listing saw no device; one has been attached since, and the package state changed.
  InstallAdb(kOneDeviceList);
  Devices = DeviceInfo();
  ApkLoaded = false;
  SetAllItemsEnabled(true);
  MainMenu()->SetItemEnabled(kMenuWebSearch, false);
  const States before = Current();

  ASSERT_TRUE(SetCursorPos(300, 200));
  ASSERT_EQ(CursorScreenX(), 300);
  ASSERT_EQ(CursorScreenY(), 200);
  WithPopupCloser([] { PressRightButtonOnBox(10, 10); });  // far from the cursor's point

  ASSERT_TRUE(g_popup.opened);
  EXPECT_EQ(g_popup.rect.left, 300);
  EXPECT_EQ(g_popup.rect.top, 200);
  ExpectStates(g_popup.states, before, "while the pop-up was open");
  EXPECT_EQ(OpenPopup(), nullptr);
  // From the last listing, not a new one.
  ExpectStates(Current(), {false, false, false, false, false}, "after the pop-up");
  EXPECT_EQ(AdbCalls(), "");
  EXPECT_TRUE(g_boxes.empty());

  // With a device in the last listing and a package read, the next pop-up shows those states.
  Devices.Serials = {"AB12"};
  ApkLoaded = true;
  WithPopupCloser([] { PressRightButtonOnBox(50, 60); });
  ASSERT_TRUE(g_popup.opened);
  ExpectStates(g_popup.states, {false, false, false, false, false}, "second pop-up");
  ExpectStates(Current(), {true, true, true, true, false}, "after the second pop-up");
  // The labels are the poll's alone.
  EXPECT_EQ(MsgBox()->GetText(), "");
}

// Stand-in tools that wait in a program of their own, "adb hang.exe": an adb whose listing never
// ends, one whose install takes a while, and an apktool that takes a while.
const char kHangingAdbBatch[] = "@\"%~dp0adb hang.exe\" sleep 600000\r\n";
const char kSlowInstallAdbBatch[] =
    "@echo off\r\n"
    "if \"%1\"==\"install\" \"%~dp0adb hang.exe\" out 3 sleep 1500\r\n";
const char kSlowApktool[] = "@\"%~dp0..\\adb\\adb hang.exe\" out 3 sleep 1500\r\n";

// A close request from the title bar, made once while a command runs.
struct CloseRequest {
  bool made = false;
  DWORD at = 0;
  bool windowStayed = false;
};
CloseRequest g_close;

void CALLBACK RequestCloseDuringARun(HWND, UINT, UINT_PTR, DWORD) {
  if (g_close.made || !RunnerBusy) return;
  g_close.made = true;
  g_close.at = GetTickCount();
  HWND main = static_cast<HWND>(MainWindow()->Handle());
  SendMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  g_close.windowStayed = IsWindow(main) != FALSE;
}

class CloseDuringARunTest : public DevicePollTest {
 protected:
  void SetUp() override {
    DevicePollTest::SetUp();
    FolderCreate(dir_ + "\\adb");
    FolderCreate(dir_ + "\\apk");
    ASSERT_TRUE(CopyFileTo(TestBinDir() + "\\testchild.exe", dir_ + "\\adb\\adb hang.exe"));
    ASSERT_TRUE(WriteTextFile(dir_ + "\\apk\\apktool.bat", kSlowApktool));
    g_close = CloseRequest();
    timer_ = SetTimer(nullptr, 0, 100, RequestCloseDuringARun);
  }
  void InstallStandInAdb(const char* batch) {
    ASSERT_TRUE(standin::Install(dir_ + "\\adb\\adb.exe", batch));
  }
  void TearDown() override {
    KillTimer(nullptr, timer_);
    DevicePollTest::TearDown();
  }
  UINT_PTR timer_ = 0;
};

TEST_F(CloseDuringARunTest, CloseDuringAHungListingClosesTheWindowAfterTheListingsLimit) {
  InstallStandInAdb(kHangingAdbBatch);
  HWND main = static_cast<HWND>(MainWindow()->Handle());
  // The device-poll timer starts the listing; the close request comes while it hangs.
  const DWORD start = GetTickCount();
  while (IsWindow(main) && GetTickCount() - start < 30000) PumpMessagesFor(100);
  const DWORD closed = GetTickCount();

  ASSERT_TRUE(g_close.made);
  EXPECT_TRUE(g_close.windowStayed) << "kept for the listing's end, not granted at once";
  EXPECT_FALSE(IsWindow(main));
  EXPECT_GE(closed - g_close.at, 5000u) << "closed before the listing's limit";
  EXPECT_LT(closed - g_close.at, 15000u);
  EXPECT_TRUE(Devices.Serials.empty());
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_TRUE(WaitFor([] { return ProcessesNamed(L"adb hang.exe") == 0; }, 3))
      << "a process of the listing is left";
}

TEST_F(CloseDuringARunTest, CloseDuringInstallOrDecompileIsRefusedAndNotKept) {
  InstallStandInAdb(kSlowInstallAdbBatch);
  const Text package = dir_ + "\\a.apk";
  ASSERT_TRUE(WriteTextFile(package, "PK"));
  CurrentApk.Path = package;
  ApkLoaded = true;
  HWND main = static_cast<HWND>(MainWindow()->Handle());
  const std::pair<const char*, void (*)()> commands[] = {{"install", OnInstallButtonClick},
                                                         {"decompile", OnMenuDecompile}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command.first);
    g_close = CloseRequest();
    command.second();
    ASSERT_TRUE(g_close.made);
    EXPECT_TRUE(g_close.windowStayed);
    PumpMessagesFor(1000);
    EXPECT_TRUE(IsWindow(main)) << "the refused request came back after the run";
  }
  // With no command running, a close is granted at once.
  KillTimer(nullptr, timer_);
  SendMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(main));
}

}  // namespace
