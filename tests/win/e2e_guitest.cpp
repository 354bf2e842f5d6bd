// End to end with the real tools. tests/e2e/e2e_test.sh builds real packages, lays out tool
// folders whose aapt, adb and apktool are Debian's behind the bridge, starts fake adb servers and
// passes all of it in QVAPK_E2E_* variables; without them these tests are skipped.
//
//   QVAPK_E2E_TOOL, QVAPK_E2E_TOOL_CN  tool folders (qvapk.exe and the tools); the second one's
//                                      path has a blank and Chinese characters
//   QVAPK_E2E_DATA                     <name>.apk for each name in QVAPK_E2E_PACKAGES, with what
//                                      the tool must find in it: <name>.label (GBK), <name>.icon
//                                      (the icon file's bytes), <name>.code (the extraction error
//                                      code shown, or empty)
//   QVAPK_E2E_CN_PACKAGE               a copy of chinese.apk in a folder with a blank and Chinese
//                                      characters, its own name having them too
//   QVAPK_E2E_TOOL_KO, _KO_PACKAGE     a tool folder and a copy of demo.apk whose paths hold Korean
//                                      characters, which GBK lacks
//   QVAPK_E2E_ADB_*                    ports of the fake adb servers; *_LOG their request logs
//   QVAPK_E2E_SHOT, QVAPK_E2E_OUT      the screenshot program (ImageMagick's import behind the
//                                      bridge) and the folder for screenshots and box origins
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/apk_info.h"
#include "app/devices.h"
#include "app/globals.h"
#include "app/handlers.h"
#include "app/main_window.h"
#include "app/open_apk.h"
#include "app/texts.h"
#include "runner/console_runner.h"
#include "runtime/files.h"
#include "runtime/gbk.h"
#include "runtime/msgbox.h"
#include "runtime/platform.h"
#include "runtime/scoped_win.h"
#include "runtime/ui.h"
#include "tests/win/process_list.h"
#include "tests/win/standin_tool.h"
#include "tests/win/support/gui_support.h"
#include "tests/win/support/test_support.h"

namespace {

std::wstring EnvWide(const char* name) {
  std::wstring wname(name, name + strlen(name));
  DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) return std::wstring();
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(wname.c_str(), &value[0], n);
  value.resize(n);
  return value;
}

Text Env(const char* name) { return GbkFromWide(EnvWide(name)); }

void SetEnv(const char* name, const Text& value) {
  std::wstring wname(name, name + strlen(name));
  SetEnvironmentVariableW(wname.c_str(), WideFromGbk(value).c_str());
}

TextList Words(const Text& s) {
  TextList words;
  Text word;
  for (char c : s + " ") {
    if (c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// The working files the tool must not leave behind in its folder.
Text LeftOverWorkingFiles(const Text& dir) {
  Text left;
  for (const Text& pattern : {Text(".tmp.txt"), Text("list_*.txt")}) {
    for (const Text& name : FilesMatching(dir, pattern)) left += name + " ";
  }
  return left;
}

double Seconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// What a package holds, as the driver found it with aapt and unzip on Linux.
struct Package {
  Text name;
  Text path;
  Text label;
  Text icon;
  Text code;  // the extraction error code the tool shows, empty for none
};

Package LoadPackage(const Text& name, const Text& path) {
  const Text data = Env("QVAPK_E2E_DATA") + "\\" + name;
  return {name, path, ReadTextFile(data + ".label"), ReadTextFile(data + ".icon"),
          TextTrim(ReadTextFile(data + ".code"))};
}

std::vector<Package> AllPackages() {
  std::vector<Package> all;
  for (const Text& name : Words(Env("QVAPK_E2E_PACKAGES"))) {
    all.push_back(LoadPackage(name, Env("QVAPK_E2E_DATA") + "\\" + name + ".apk"));
  }
  return all;
}

bool IsPng(const Text& bytes) { return bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }

// The main window of this process, loaded once for the tests that need its units.
void EnsureMainWindow() {
  static bool loaded = false;
  if (!loaded) {
    LoadMainWindow();
    loaded = true;
  }
}

class E2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Env("QVAPK_E2E_TOOL").empty()) {
      GTEST_SKIP() << "needs the real tools: run tests/e2e/e2e_test.sh";
    }
    UseToolDir(Env("QVAPK_E2E_TOOL"));
    SetEnv("ANDROID_ADB_SERVER_PORT", Env("QVAPK_E2E_ADB_ONE"));
    RecordBoxes();
  }

  void TearDown() override { SetMessageBoxObserver(nullptr); }

  // Runs the tool's logic as if this process were the program in that folder.
  void UseToolDir(const Text& dir) {
    tool_ = dir;
    ASSERT_TRUE(folder_.Use(dir));
  }

  ProgramFolder folder_;
  Text tool_;
};

// --- Reading packages -------------------------------------------------------------------------

void ExpectReadAsDriverFound(const Package& p, const ApkInfo& info, const Text& tool) {
  SCOPED_TRACE(p.name);
  EXPECT_EQ(info.Path, p.path);
  EXPECT_EQ(info.Label, p.label);
  EXPECT_TRUE(TextFromBytes(info.IconBytes) == p.icon)
      << "icon bytes: " << info.IconBytes.size() << " read, " << p.icon.size() << " in the package";
  EXPECT_TRUE(ApkLoaded);
  if (p.code.empty()) {
    EXPECT_TRUE(g_boxes.empty()) << (g_boxes.empty() ? "" : g_boxes[0].first);
  } else {
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], Box(Text(kExtractError) + p.code, kCaptionInfo));
  }
  EXPECT_EQ(LeftOverWorkingFiles(tool), "");
}

TEST_F(E2E, ReadApkInfoFindsWhatAaptPrintsAndTheIconEntryOfEachPackage) {
  std::vector<Package> all = AllPackages();
  ASSERT_FALSE(all.empty());
  // The driver's expectations for the labels whose outcome is known beforehand.
  const std::pair<const char*, Text> known[] = {
      {"demo", "Demo"},
      {"chinese", "\xd1\xdd\xca\xbe\xb3\xcc\xd0\xf2"},    // 演示程序
      {"apostrophe", "Bob's App"},                        // aapt leaves it unescaped
      {"korean-en", "Hello"},                             // the Korean one elsewhere
      {"korean-zh", "\xc4\xe3\xba\xc3\xca\xc0\xbd\xe7"},  // 你好世界
      {"notzip", ""},
  };
  for (const auto& k : known) {
    auto p =
        std::find_if(all.begin(), all.end(), [&](const Package& q) { return q.name == k.first; });
    ASSERT_NE(p, all.end()) << k.first;
    EXPECT_EQ(p->label, k.second) << k.first;
  }
  for (const Package& p : all) {
    g_boxes.clear();
    Text path = p.path;
    ApkInfo info = ReadApkInfo(path);
    ExpectReadAsDriverFound(p, info, tool_);
  }
}

TEST_F(E2E, ToolAndPackageInFoldersWithBlanksAndChinese) {
  UseToolDir(Env("QVAPK_E2E_TOOL_CN"));
  Package p = LoadPackage("chinese", Env("QVAPK_E2E_CN_PACKAGE"));
  ASSERT_EQ(p.label, "\xd1\xdd\xca\xbe\xb3\xcc\xd0\xf2");  // 演示程序
  Text path = p.path;
  ApkInfo info = ReadApkInfo(path);
  ExpectReadAsDriverFound(p, info, tool_);

  DeviceInfo devices = ListDevices();
  EXPECT_EQ(devices.Serials, TextList{"AB12"});
  EXPECT_EQ(LeftOverWorkingFiles(tool_), "");
}

TEST_F(E2E, OpenApkShowsTheIconOverTheTileAndSetsTheButton) {
  EnsureMainWindow();
  for (const Package& p : AllPackages()) {
    SCOPED_TRACE(p.name);
    g_boxes.clear();
    const int sprites = D()->SpriteCount();
    Text path = p.path;
    OpenApk(path);
    EXPECT_EQ(D()->SpriteCount(), sprites + 2);
    EXPECT_EQ(CurrentApk.Label, p.label);
    EXPECT_TRUE(TextFromBytes(CurrentApk.IconBytes) == p.icon);
    // Icons that are PNG files become the icon sprite's picture; an XML icon draws nothing.
    EXPECT_EQ(AnimObject2()->HasPicture(), IsPng(p.icon));
    EXPECT_EQ(Devices.Serials, TextList{"AB12"});
    EXPECT_TRUE(Button1()->Visible());
    EXPECT_TRUE(Button1()->Enabled());
    EXPECT_EQ(LeftOverWorkingFiles(tool_), "");
  }

  // No device: the button is shown but cannot be clicked.
  SetEnv("ANDROID_ADB_SERVER_PORT", Env("QVAPK_E2E_ADB_NONE"));
  Text path = Env("QVAPK_E2E_DATA") + "\\demo.apk";
  OpenApk(path);
  EXPECT_TRUE(Devices.Serials.empty());
  EXPECT_TRUE(Button1()->Visible());
  EXPECT_FALSE(Button1()->Enabled());
}

// --- Devices, install, decompile
// ------------------------------------------------------------------

TEST_F(E2E, DeviceStatusFollowsWhatAdbLists) {
  EnsureMainWindow();
  Text path = Env("QVAPK_E2E_DATA") + "\\demo.apk";
  OpenApk(path);
  const Text connected = kDevicesConnected;
  const struct {
    const char* server;
    Text status;
    bool reachable;  // the reboot menu and the install button
  } cases[] = {
      {"QVAPK_E2E_ADB_NONE", kNoDevice, false},
      {"QVAPK_E2E_ADB_ONE", connected + "1# AB12\r\n", true},
      {"QVAPK_E2E_ADB_TWO", connected + "1# AB12\r\n2# CD34\r\n", true},
      {"QVAPK_E2E_ADB_UNAUTHORIZED", kNoDevice, false},
      {"QVAPK_E2E_ADB_MIXED", connected + "1# AB12\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server);
    SetEnv("ANDROID_ADB_SERVER_PORT", Env(c.server));
    OnDevicePollTimer();
    EXPECT_EQ(MsgBox()->GetText(), c.status);
    EXPECT_EQ(MainMenu()->ItemEnabled(kMenuReboot), c.reachable);
    EXPECT_EQ(Button1()->Enabled(), c.reachable);
    EXPECT_TRUE(Button1()->Visible());
    EXPECT_TRUE(MainMenu()->ItemEnabled(kMenuDecompile));
    EXPECT_EQ(LeftOverWorkingFiles(tool_), "");
  }
  EXPECT_TRUE(g_boxes.empty());
}

// The lines "install received N of N bytes" that a fake server logged.
int InstallsReceived(const Text& log, size_t size) {
  const Text line = "install received " + TextFromInt(size) + " of " + TextFromInt(size) + " bytes";
  int n = 0;
  for (int at = TextFind(log, line); at > 0; at = TextFind(log, line, at + 1)) ++n;
  return n;
}

class E2EInFolder : public E2E, public ::testing::WithParamInterface<bool> {
 protected:
  // The plain tool folder with the demo package, or the one with a blank and Chinese characters
  // with the Chinese package in such a folder.
  void SetUp() override {
    E2E::SetUp();
    if (IsSkipped()) return;
    if (GetParam()) {
      UseToolDir(Env("QVAPK_E2E_TOOL_CN"));
      package_ = Env("QVAPK_E2E_CN_PACKAGE");
    } else {
      package_ = Env("QVAPK_E2E_DATA") + "\\demo.apk";
    }
    EnsureMainWindow();
    Text path = package_;
    OpenApk(path);
    ASSERT_TRUE(ApkLoaded);
    g_boxes.clear();
  }
  Text package_;
};

TEST_P(E2EInFolder, InstallPutsAdbsOutputIntoTheBottomLabel) {
  Bytes apk;
  ASSERT_TRUE(FileReadAll(package_, &apk));
  const Text log = Env("QVAPK_E2E_ADB_ONE_LOG");
  const int before = InstallsReceived(ReadTextFile(log), apk.size());

  OnInstallButtonClick();
  EXPECT_EQ(InstallsReceived(ReadTextFile(log), apk.size()), before + 1);
  // adb's output as it printed it (LF line ends), and one CR LF after it.
  EXPECT_EQ(InstallLog, "Performing Streamed Install\nSuccess\n\r\n");
  EXPECT_TRUE(Button1()->Enabled());
  OnDevicePollTimer();
  EXPECT_EQ(MsgBox1()->GetText(), InstallLog);

  SetEnv("ANDROID_ADB_SERVER_PORT", Env("QVAPK_E2E_ADB_INSTALL_FAIL"));
  OnInstallButtonClick();
  EXPECT_NE(TextFind(InstallLog, "adb: failed to install "), -1) << InstallLog;
  EXPECT_NE(TextFind(InstallLog, "Failure [INSTALL_FAILED_VERSION_DOWNGRADE]"), -1) << InstallLog;
  EXPECT_EQ(TextFind(InstallLog, "Success"), -1) << InstallLog;
  OnDevicePollTimer();
  EXPECT_EQ(MsgBox1()->GetText(), InstallLog);
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(LeftOverWorkingFiles(tool_), "");
}

TEST_P(E2EInFolder, DecompileFillsFbyAndShowsApktoolsOutput) {
  const Text fby = tool_ + "\\FBY";
  FolderCreate(fby);
  ASSERT_TRUE(FileWriteBlocks(fby + "\\stale.txt", {}));

  OnMenuDecompile();
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0], Box(kDecompileConfirm, kCaptionInfo));
  EXPECT_EQ(g_boxes[1].second, kDecompileDoneCaption);
  const Text& result = g_boxes[1].first;
  const Text head = kDecompileResultHead;
  const Text tail = kDecompileResultTail;
  ASSERT_GT(result.size(), head.size() + tail.size());
  EXPECT_EQ(result.substr(0, head.size()), head);
  EXPECT_EQ(result.substr(result.size() - tail.size()), tail);
  const Text output = result.substr(head.size(), result.size() - head.size() - tail.size());
  EXPECT_NE(TextFind(output, "I: Using Apktool"), -1) << output;
  EXPECT_NE(TextFind(output, "I: Copying original files"), -1) << output;
  EXPECT_TRUE(RunnerLastOutput.empty());

  EXPECT_FALSE(FileExists(fby + "\\stale.txt"));
  EXPECT_TRUE(FileExists(fby + "\\AndroidManifest.xml"));
  EXPECT_TRUE(FileExists(fby + "\\res"));
  const Text strings = ReadTextFile(fby + "\\res\\values\\strings.xml");
  EXPECT_NE(TextFind(strings, GetParam() ? Text("\xe6\xbc\x94\xe7\xa4\xba\xe7\xa8\x8b\xe5\xba\x8f")
                                         : Text(">Demo<")),
            -1)
      << strings;
  EXPECT_TRUE(Button1()->Enabled());
}

INSTANTIATE_TEST_SUITE_P(Folders, E2EInFolder, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "BlanksAndChinese" : "Plain";
                         });

// --- The real program
// ------------------------------------------------------------------------------

// The tool started as the shell starts it, with the package path as its argument.
class ProgramRun : public StartedProgram {
 public:
  ProgramRun(const std::wstring& tool, const std::wstring& package)
      : StartedProgram(L"\"" + tool + L"\\qvapk.exe\" \"" + package + L"\"") {}
  ProgramRun(const Text& tool, const Text& package)
      : ProgramRun(WideFromGbk(tool), WideFromGbk(package)) {}

  // Asks the window to close until it goes: closing is refused while a device poll runs adb.
  bool Close(HWND main) {
    const double end = Seconds() + 30;
    while (WaitForSingleObject(Process(), 500) == WAIT_TIMEOUT) {
      if (Seconds() > end) return false;
      PostMessageW(main, WM_CLOSE, 0, 0);
    }
    DWORD code = 1;
    GetExitCodeProcess(Process(), &code);
    return code == 0;
  }
};

// Runs the screenshot program: it writes the whole screen into a PNG file.
bool TakeScreenshot(const Text& png) {
  std::wstring line =
      L"\"" + WideFromGbk(Env("QVAPK_E2E_SHOT")) + L"\" \"" + WideFromGbk(png) + L"\"";
  ScopedProcessInfo shot;
  if (!StartWithoutWindow(line, &shot)) return false;
  DWORD code = 1;
  if (WaitForSingleObject(shot.process, 30000) == WAIT_OBJECT_0)
    GetExitCodeProcess(shot.process, &code);
  return code == 0 && FileExists(png);
}

void ExpectWorkingFilesGone(const Text& tool) {
  EXPECT_FALSE(FileExists(tool + "\\.tmp"));
  EXPECT_FALSE(FileExists(tool + "\\.tmp.zip"));
  EXPECT_EQ(LeftOverWorkingFiles(tool), "");
  EXPECT_TRUE(FileExists(tool + "\\icon.ico"));
}

// This process's own window lies where the program's window opens: out of the way with it.
void HideOwnWindow() {
  if (MainWindow() && MainWindow()->Exists()) {
    ShowWindow(static_cast<HWND>(MainWindow()->Handle()), SW_HIDE);
  }
}

class E2EProgram : public E2E, public ::testing::WithParamInterface<const char*> {};

// Leaves <case>.png (the screen) and <case>.origin (the box's top-left corner on the screen,
// "x y") in QVAPK_E2E_OUT; the driver checks the pixels of the tile, the icon and the label.
// The program is started from an empty folder of its own, where it must write nothing.
TEST_P(E2EProgram, ShowsThePackageGivenOnItsCommandLine) {
  const Text name = GetParam();
  std::wstring tool = WideFromGbk(tool_);
  std::wstring package = WideFromGbk(Env("QVAPK_E2E_DATA") + "\\" + name + ".apk");
  if (name == "chinese-folders") {
    tool = EnvWide("QVAPK_E2E_TOOL_CN");
    package = EnvWide("QVAPK_E2E_CN_PACKAGE");
  } else if (name == "korean-package") {
    package = EnvWide("QVAPK_E2E_KO_PACKAGE");
  } else if (name == "korean-tool") {
    tool = EnvWide("QVAPK_E2E_TOOL_KO");
    package = WideFromGbk(Env("QVAPK_E2E_DATA") + "\\demo.apk");
  }
  // The tool's folder as the tool itself names it: by its short form where GBK lacks a character.
  bool lost = false;
  Text toolGbk = GbkFromWideMarkingLost(tool, &lost);
  if (lost) toolGbk = GbkFromWide(ShortPathOf(tool));
  ASSERT_FALSE(toolGbk.empty());
  const Text start = MakeTempDir("e2e start");

  HideOwnWindow();
  FolderDeleteAll(toolGbk + "\\.tmp");
  FileDelete(toolGbk + "\\icon.ico");
  wchar_t cwd[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, cwd);
  ASSERT_TRUE(SetCurrentDir(start));
  ProgramRun run(tool, package);
  SetCurrentDirectoryW(cwd);
  ASSERT_TRUE(run.Started());
  ProgramWindows w = WaitForPackageOrBox(run.Pid(), 60);
  ASSERT_TRUE(w.dialog || (w.main && InstallButtonShown(w.main)))
      << "the window did not show the package";
  ASSERT_EQ(w.dialog, nullptr) << DialogText(w.dialog);
  // Time for the label timer and the first device poll.
  Sleep(2500);

  POINT origin = {0, 0};
  ASSERT_TRUE(ClientToScreen(w.main, &origin));
  const Text out = Env("QVAPK_E2E_OUT") + "\\" + name;
  const Bytes xy = BytesFromText(TextFromInt(origin.x) + " " + TextFromInt(origin.y) + "\n");
  ASSERT_TRUE(FileWriteBlocks(out + ".origin", {&xy}));
  EXPECT_TRUE(TakeScreenshot(out + ".png"));
  EXPECT_TRUE(FileExists(toolGbk + "\\.tmp"));
  // The device that adb lists makes the install button clickable; no box came.
  const HWND button = FindWindowExW(w.main, nullptr, L"Button", nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(IsWindowEnabled(button));
  EXPECT_EQ(WindowsOf(run.Pid()).dialog, nullptr);
  // The open command names this program by a path that exists.
  const std::wstring command = UserClassDefault(L"apkfile\\shell\\open\\command");
  const std::wstring program = WideFromGbk(toolGbk + "\\qvapk.exe");
  EXPECT_EQ(command, L"\"" + program + L"\" \"%1\"") << GbkFromWide(command);
  EXPECT_NE(GetFileAttributesW(program.c_str()), INVALID_FILE_ATTRIBUTES);

  EXPECT_TRUE(run.Close(w.main));
  ExpectWorkingFilesGone(toolGbk);
  EXPECT_EQ(FilesMatching(start, "*"), (TextList{".", ".."}));
  FolderDeleteAll(start);
}

INSTANTIATE_TEST_SUITE_P(Packages, E2EProgram,
                         ::testing::Values("demo", "chinese-folders", "korean-package",
                                           "korean-tool"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           const std::string name = info.param;
                           if (name == "demo") return std::string("Demo");
                           if (name == "chinese-folders") return std::string("ChineseFolders");
                           return name == "korean-package" ? std::string("KoreanPackage")
                                                           : std::string("KoreanTool");
                         });

TEST_F(E2E, ProgramOnADamagedPackageShowsTheExtractionErrorAndGoesOn) {
  HideOwnWindow();
  for (const Text& name : Words(Env("QVAPK_E2E_DAMAGED"))) {
    SCOPED_TRACE(name);
    Package p = LoadPackage(name, Env("QVAPK_E2E_DATA") + "\\" + name + ".apk");
    ProgramRun run(tool_, p.path);
    ASSERT_TRUE(run.Started());
    ProgramWindows w;
    ASSERT_TRUE((w = WaitForBox(run.Pid(), 60)).dialog) << "no message box";
    EXPECT_EQ(DialogText(w.dialog), kExtractError + p.code);
    PostMessageW(w.dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(w.dialog, IDOK)));
    ASSERT_TRUE(WaitFor(
        [&] {
          w = WindowsOf(run.Pid());
          return !w.dialog && w.main && InstallButtonShown(w.main);
        },
        30))
        << "the window did not go on after the box";
    EXPECT_TRUE(run.Close(w.main));
    ExpectWorkingFilesGone(tool_);
  }
}

// --- Copies started together from one folder
// ------------------------------------------------------

// The part of a copy's box that shows its package: the tile, the icon over it and the label
// below, in client coordinates (the box fills the client area).
constexpr RECT kPackageArea = {40, 40, 460, 200};

// The package area of a window as the screen shows it, the window raised above the other copies'
// windows, which open at the same place; empty when it could not be brought to the top.
std::vector<uint32_t> PackageAreaOf(HWND main) {
  for (int tries = 0; tries < 20; ++tries) {
    SetWindowPos(main, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Sleep(300);  // for the repaint of what was covered
    POINT centre = {(kPackageArea.left + kPackageArea.right) / 2,
                    (kPackageArea.top + kPackageArea.bottom) / 2};
    ClientToScreen(main, &centre);
    const HWND seen = WindowFromPoint(centre);
    if (!seen || GetAncestor(seen, GA_ROOT) != main) continue;
    int width = 0, height = 0;
    const std::vector<uint32_t> client = CaptureClientArea(main, &width, &height);
    if (width < kPackageArea.right || height < kPackageArea.bottom) return {};
    std::vector<uint32_t> area;
    for (int y = kPackageArea.top; y < kPackageArea.bottom; ++y) {
      for (int x = kPackageArea.left; x < kPackageArea.right; ++x) {
        area.push_back(client[static_cast<size_t>(y) * width + x]);
      }
    }
    return area;
  }
  return {};
}

// The icon lies above this row of the package area, the label below it.
constexpr int kLabelTop = 166;

// The pixels that differ between two package areas, in the icon's part and in the label's part.
struct Apart {
  size_t icon = 0;
  size_t label = 0;
  std::string where;  // the rectangle around them, in client coordinates
};

Apart PixelsApart(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  Apart apart;
  if (a.size() != b.size() || a.empty()) {
    apart.icon = apart.label = std::max(a.size(), b.size()) + 1;
    apart.where = "a picture is missing";
    return apart;
  }
  const int width = kPackageArea.right - kPackageArea.left;
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ColoursNear(a[i], b[i], 8)) continue;
    const int x = static_cast<int>(i) % width + kPackageArea.left;
    const int y = static_cast<int>(i) / width + kPackageArea.top;
    ++(y < kLabelTop ? apart.icon : apart.label);
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
  }
  if (right >= 0) {
    apart.where = "x " + std::to_string(left) + "-" + std::to_string(right) + ", y " +
                  std::to_string(top) + "-" + std::to_string(bottom);
  }
  return apart;
}

// The label is drawn anew on each tick of its timer over what the last tick drew, so the soft
// edges of its letters keep changing for a while: that many of its pixels may differ from the
// copy alone. Another package's label differs in far more, another icon or none in thousands.
constexpr size_t kLabelEdges = 80;

bool SamePicture(const std::vector<uint32_t>& seen, const std::vector<uint32_t>& alone) {
  const Apart apart = PixelsApart(seen, alone);
  return apart.icon == 0 && apart.label <= kLabelEdges;
}

void ExpectSamePicture(const std::vector<uint32_t>& seen, const std::vector<uint32_t>& alone,
                       const char* name) {
  const Apart apart = PixelsApart(seen, alone);
  EXPECT_TRUE(apart.icon == 0 && apart.label <= kLabelEdges)
      << name << " does not show what it shows alone: " << apart.icon << " pixels of the icon, "
      << apart.label << " of the label differ (" << apart.where << ")";
}

// The packages the copies open: each has a label and an icon colour of its own.
const char* const kCopyPackages[] = {"demo", "chinese", "apostrophe", "korean-zh"};

class E2ECopies : public E2E {
 protected:
  void SetUp() override {
    E2E::SetUp();
    if (IsSkipped()) return;
    HideOwnWindow();
    // What each package looks like in a copy started alone, taken once.
    static std::vector<std::vector<uint32_t>> alone;
    if (alone.empty()) {
      for (const char* name : kCopyPackages) {
        std::vector<std::vector<uint32_t>> seen = RunTogether({name});
        ASSERT_EQ(seen.size(), 1u) << name;
        alone.push_back(seen[0]);
      }
    }
    alone_ = alone;
    for (size_t i = 0; i < alone_.size(); ++i) {
      for (size_t j = i + 1; j < alone_.size(); ++j) {
        const Apart apart = PixelsApart(alone_[i], alone_[j]);
        ASSERT_TRUE(apart.icon > 1000 && apart.label > 3 * kLabelEdges)
            << kCopyPackages[i] << " and " << kCopyPackages[j] << " look alike";
      }
    }
  }

  static void ShowOthers(const std::vector<HWND>& mains, size_t but, bool show) {
    for (size_t j = 0; j < mains.size(); ++j) {
      if (j != but && mains[j]) ShowWindow(mains[j], show ? SW_SHOWNOACTIVATE : SW_HIDE);
    }
  }

  static Text PackagePath(const char* name) { return Env("QVAPK_E2E_DATA") + "\\" + name + ".apk"; }

  // A tool folder of its own, for a test that puts a stand-in in place of one of its programs:
  // the program, the real aapt and adb and the extractor, copied from the shared one.
  Text ToolOfItsOwn(const Text& name) {
    const Text dir = MakeTempDir(name);
    for (const char* sub : {"\\apk", "\\adb", "\\zip"}) EXPECT_TRUE(FolderCreate(dir + sub));
    for (const char* file : {"\\qvapk.exe", "\\apk\\aapt.exe", "\\apk\\aapt.sh", "\\adb\\adb.exe",
                             "\\adb\\adb.sh", "\\zip\\zip.exe"}) {
      EXPECT_TRUE(CopyFileTo(tool_ + file, dir + file)) << file;
    }
    return dir;
  }

  // Runs what a test leaves to clean up when it ends, also when an assertion ends it early.
  class Cleanup {
   public:
    explicit Cleanup(std::function<void()> f) : f_(std::move(f)) {}
    ~Cleanup() { f_(); }
    Cleanup(const Cleanup&) = delete;
    Cleanup& operator=(const Cleanup&) = delete;

   private:
    std::function<void()> f_;
  };

  // Starts one copy per package at the same moment, waits for each to show its package, takes
  // each one's package area and closes them all together. A copy that shows a box instead fails
  // the test; its area is left empty. With the pictures expected of the copies, a look that does
  // not show the expected one is taken again a few times: a raised window is repainted by its own
  // process, and until then the screen still shows the copy that covered it.
  std::vector<std::vector<uint32_t>> RunTogether(
      const std::vector<const char*>& names,
      const std::vector<const std::vector<uint32_t>*>& expected = {}) {
    std::vector<std::unique_ptr<ProgramRun>> runs;
    for (const char* name : names) {
      runs.push_back(std::make_unique<ProgramRun>(tool_, PackagePath(name)));
    }
    std::vector<HWND> mains(runs.size(), nullptr);
    std::vector<std::vector<uint32_t>> areas(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE(names[i]);
      EXPECT_TRUE(runs[i]->Started());
      const ProgramWindows w = WaitForPackageOrBox(runs[i]->Pid(), 60);
      EXPECT_EQ(w.dialog, nullptr) << DialogText(w.dialog);
      EXPECT_TRUE(w.main && InstallButtonShown(w.main)) << "the window did not show the package";
      if (!w.dialog && w.main) mains[i] = w.main;
    }
    Sleep(1500);  // the label timer's ticks
    for (size_t i = 0; i < runs.size(); ++i) {
      if (!mains[i]) continue;
      // The other copies' windows stand at the same place: while this one is looked at, they are
      // hidden. Raising it alone is not enough under Wine, whose screen can go on showing the
      // window it covered.
      ShowOthers(mains, i, false);
      for (int look = 0; look < 10; ++look) {
        areas[i] = PackageAreaOf(mains[i]);
        if (expected.empty() || SamePicture(areas[i], *expected[i])) break;
      }
      ShowOthers(mains, i, true);
      EXPECT_FALSE(areas[i].empty()) << names[i] << ": its window could not be seen";
    }
    for (size_t i = 0; i < runs.size(); ++i) {
      if (mains[i]) PostMessageW(mains[i], WM_CLOSE, 0, 0);
    }
    for (size_t i = 0; i < runs.size(); ++i) {
      if (!mains[i]) continue;
      EXPECT_TRUE(runs[i]->Close(mains[i])) << names[i];
    }
    return areas;
  }

  std::vector<std::vector<uint32_t>> alone_;
};

// Several packages opened at once, as the shell does for a selection: one copy of the tool per
// package, all in the same folder. Each shows its own label and icon, as it does alone.
TEST_F(E2ECopies, CopiesStartedTogetherEachShowTheirOwnPackage) {
  for (size_t copies : {2u, 4u}) {
    for (int round = 1; round <= 3; ++round) {
      SCOPED_TRACE(TextFromInt(static_cast<int>(copies)) + " copies, round " + TextFromInt(round));
      // Each round another package first, so that each one meets the others.
      std::vector<const char*> names;
      std::vector<size_t> which;
      std::vector<const std::vector<uint32_t>*> expected;
      for (size_t i = 0; i < copies; ++i) {
        which.push_back((i + static_cast<size_t>(round)) % 4);
        names.push_back(kCopyPackages[which.back()]);
        expected.push_back(&alone_[which.back()]);
      }
      const std::vector<std::vector<uint32_t>> seen = RunTogether(names, expected);
      for (size_t i = 0; i < seen.size(); ++i) {
        if (seen[i].empty()) continue;
        ExpectSamePicture(seen[i], alone_[which[i]], names[i]);
      }
      ExpectWorkingFilesGone(tool_);
    }
  }
}

// A copy that closes while another reads its package leaves the working files alone until the
// reader has its icon. The reader's extractor lingers once it has unpacked the icon, and says so:
// the first copy is closed while the icon waits in the working folder to be read, the moment
// the first copy's clean-up would take it.
TEST_F(E2ECopies, CopyClosingWhileAnotherReadsLeavesItItsIcon) {
  const Text tool = ToolOfItsOwn("closing");
  const Cleanup cleanup([&] { FolderDeleteAll(tool); });
  const Text unpacked = tool + "\\zip\\unpacked.txt";
  ASSERT_TRUE(CopyFileTo(tool + "\\zip\\zip.exe", tool + "\\zip\\zip-real.exe"));
  ASSERT_TRUE(CopyFileTo(TestBinDir() + "\\testchild.exe", tool + "\\zip\\linger.exe"));
  ASSERT_TRUE(standin::Install(tool + "\\zip\\zip.exe",
                               "@echo off\r\n"
                               "\"%~dp0zip-real.exe\" %*\r\n"
                               "set code=%errorlevel%\r\n"
                               ">>\"%~dp0unpacked.txt\" echo unpacked\r\n"
                               "\"%~dp0linger.exe\" sleep 3000\r\n"
                               "exit /b %code%\r\n"));
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("round " + TextFromInt(round));
    ProgramRun first(tool, PackagePath("demo"));
    ProgramWindows w = WaitForPackageOrBox(first.Pid(), 60);
    ASSERT_TRUE(w.main && !w.dialog && InstallButtonShown(w.main));
    const HWND firstMain = w.main;

    ProgramRun reader(tool, PackagePath("chinese"));
    // Its icon is unpacked, and its package not yet shown: the first copy is closed then.
    ASSERT_TRUE(WaitFor([&] { return WindowsOf(reader.Pid()).main != nullptr; }, 60));
    const size_t extractions = 2 * static_cast<size_t>(round);
    const Text notes = ReadTextFileWithLines(unpacked, extractions);
    ASSERT_EQ(static_cast<size_t>(std::count(notes.begin(), notes.end(), '\n')), extractions)
        << "the reader's icon was not unpacked";
    EXPECT_FALSE(InstallButtonShown(WindowsOf(reader.Pid()).main)) << "read before the close";
    EXPECT_TRUE(first.Close(firstMain));

    w = WaitForPackageOrBox(reader.Pid(), 60);
    ASSERT_EQ(w.dialog, nullptr) << DialogText(w.dialog);
    ASSERT_TRUE(w.main && InstallButtonShown(w.main));
    Sleep(1500);
    const std::vector<uint32_t> seen = PackageAreaOf(w.main);
    ExpectSamePicture(seen, alone_[1], "the reader");
    EXPECT_TRUE(reader.Close(w.main));
    ExpectWorkingFilesGone(tool);
  }
}

// A copy ended from outside (Task Manager's "End task", or a crash) while aapt reads its package
// takes aapt with it: nothing of its command goes on holding the list aapt writes, and the next
// copy started in the folder reads its own package.
TEST_F(E2ECopies, CopyEndedWhileItReadsLeavesTheNextCopyItsPackage) {
  const Text tool = ToolOfItsOwn("ended");
  const Cleanup cleanup([&] {
    EndProcessesNamed(L"linger.exe");
    FolderDeleteAll(tool);
  });
  // The real aapt, behind a stand-in that first waits without end while linger.on exists.
  const Text apk = tool + "\\apk";
  ASSERT_TRUE(CopyFileTo(apk + "\\aapt.exe", apk + "\\aapt-real.exe"));
  ASSERT_TRUE(CopyFileTo(apk + "\\aapt.sh", apk + "\\aapt-real.sh"));
  ASSERT_TRUE(CopyFileTo(TestBinDir() + "\\testchild.exe", apk + "\\linger.exe"));
  ASSERT_TRUE(standin::Install(apk + "\\aapt.exe",
                               "@echo off\r\n"
                               "if exist \"%~dp0linger.on\" \"%~dp0linger.exe\" sleep 600000\r\n"
                               "\"%~dp0aapt-real.exe\" %*\r\n"));
  ASSERT_TRUE(WriteTextFile(apk + "\\linger.on", "on"));
  {
    ProgramRun ended(tool, PackagePath("demo"));
    ASSERT_TRUE(ended.Started());
    ASSERT_TRUE(WaitFor([] { return ProcessesNamed(L"linger.exe") == 1; }, 60))
        << "its aapt did not start";
    TerminateProcess(ended.Process(), 1);
    WaitForSingleObject(ended.Process(), 5000);
  }
  EXPECT_TRUE(WaitFor(
      [] { return ProcessesNamed(L"linger.exe") == 0 && ProcessesNamed(L"aapt.exe") == 0; }, 5))
      << "its command goes on: " << ProcessesNamed(L"aapt.exe") << " aapt, "
      << ProcessesNamed(L"linger.exe") << " linger";
  const Text list = tool + "\\.tmp.txt";
  EXPECT_TRUE(WaitFor([&] { return !FileExists(list) || FileDelete(list); }, 5))
      << "the list aapt writes is still held";

  ASSERT_TRUE(FileDelete(apk + "\\linger.on"));
  ProgramRun next(tool, PackagePath("chinese"));
  ProgramWindows w = WaitForPackageOrBox(next.Pid(), 60);
  ASSERT_EQ(w.dialog, nullptr) << DialogText(w.dialog);
  ASSERT_TRUE(w.main && InstallButtonShown(w.main));
  Sleep(1500);
  ExpectSamePicture(PackageAreaOf(w.main), alone_[1], "the next copy");
  EXPECT_TRUE(next.Close(w.main));
  ExpectWorkingFilesGone(tool);
}

// --- A figure, not a test
// ---------------------------------------------------------------------------

// The tool's own share of a package read: ReadApkInfo against the same aapt command line run
// alone through the same runner.
TEST_F(E2E, FigureReadApkInfoAgainstAaptAlone) {
  Text path = Env("QVAPK_E2E_DATA") + "\\demo.apk";
  const Text line = "\"" + RunDir + "\\apk\\aapt.exe\" dump badging \"" + path + "\">.tmp.txt";
  // Both warm first: the first start of a program under Wine costs more.
  RunnerReceiver = SilentOutputReceiver;
  RunConsoleCommand(line);
  ReadApkInfo(path);

  double t0 = Seconds();
  RunConsoleCommand(line);
  const double alone = Seconds() - t0;
  FileDelete(RunDir + "\\.tmp.txt");
  t0 = Seconds();
  ApkInfo info = ReadApkInfo(path);
  const double read = Seconds() - t0;
  EXPECT_EQ(info.Label, "Demo");
  // The difference is mostly the extractor's start.
  std::printf("figure: ReadApkInfo %.0f ms, aapt alone %.0f ms, ratio %.2f\n", read * 1000,
              alone * 1000, read / alone);
}

}  // namespace
