#include "app/main_window.h"

#include <memory>

#include "app/globals.h"
#include "app/handlers.h"
#include "app/resource.h"
#include "app/texts.h"
#include "app/work_files.h"
#include "runner/console_runner.h"
#include "runtime/files.h"
#include "runtime/resources.h"

namespace {

struct MainWindowUnits {
  std::unique_ptr<Window> window;
  Button* button1 = nullptr;
  TransLabel* msgBox1 = nullptr;
  TransLabel* msgBox = nullptr;
  Timer* clock1 = nullptr;
  CartoonObject* animObject2 = nullptr;
  CartoonObject* animObject1 = nullptr;
  CartoonBox* d = nullptr;
  Timer* clock2 = nullptr;
};

MainWindowUnits g_main;

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGrey{128, 128, 128};
constexpr Rgb kBlack{0, 0, 0};

// The labels' and the box's face: GB2312 character set, output precision 3, clipping precision
// 2, draft quality, variable pitch in the Swiss family.
FontInfo YaHei(int height) {
  FontInfo f;
  f.face = kFontFace;
  f.height = height;
  f.weight = 400;
  f.charset = 134;
  f.outPrecision = 3;
  f.clipPrecision = 2;
  f.quality = 1;
  f.pitchAndFamily = 0x22;
  return f;
}

std::vector<MenuEntry> MenuTree() {
  MenuEntry separator;
  separator.separator = true;
  MenuEntry reboot{kMenuReboot,
                   nullptr,
                   {{kMenuRebootNormal, OnMenuRebootNormal, {}},
                    {kMenuRebootRecovery, OnMenuRebootRecovery, {}},
                    {kMenuRebootBootloader, OnMenuRebootBootloader, {}}}};
  MenuEntry menu{kMenuRoot,
                 nullptr,
                 {{kMenuDecompile, OnMenuDecompile, {}},
                  {kMenuWebSearch, OnMenuWebSearch, {}},
                  separator,
                  reboot}};
  return {menu};
}

}  // namespace

void LoadMainWindow() {
  // A window of an earlier load goes first, with its clean-up.
  g_main = MainWindowUnits();

  WindowSetup setup;
  setup.title = kWindowTitle;
  setup.width = 880;
  setup.height = 650;
  setup.background = kWhite;
  setup.iconResourceId = IDI_PROGRAM;
  setup.onCreated = OnWindowCreated;
  setup.onMayClose = OnWindowMayClose;
  setup.onResized = OnWindowResized;
  setup.onDestroying = OnWindowDestroying;
  auto w = std::make_unique<Window>(setup);

  // The units in stacking order, the top one first.
  g_main.button1 = w->AddButton({90, 380, 80, 32}, kInstallButtonCaption);  // hidden, enabled
  g_main.button1->SetClickHandler(OnInstallButtonClick);
  g_main.msgBox1 = w->AddTransLabel({152, 48, 400, 184}, kGrey, YaHei(12));
  g_main.msgBox = w->AddTransLabel({500, 40, 400, 184}, kWhite, YaHei(12));
  g_main.clock1 = w->AddTimer(100, OnLabelTimer);
  g_main.animObject2 = w->AddCartoonObject({8, 8, 26, 26});
  g_main.animObject1 = w->AddCartoonObject({8, 8, 40, 32});
  g_main.animObject1->SetTransparency(80);
  g_main.d = w->AddCartoonBox({32, 88, 100, 100}, kWhite, kBlack, YaHei(19));
  g_main.d->SetRightButtonDownHandler(OnBoxRightButtonDown);
  g_main.clock2 = w->AddTimer(2000, OnDevicePollTimer);
  w->SetMenuBar(MenuTree());

  // The handlers that Show runs reach the units through g_main.
  g_main.window = std::move(w);
  g_main.window->Show();
}

Window* MainWindow() { return g_main.window.get(); }
Button* Button1() { return g_main.button1; }
TransLabel* MsgBox1() { return g_main.msgBox1; }
TransLabel* MsgBox() { return g_main.msgBox; }
Timer* Clock1() { return g_main.clock1; }
CartoonObject* AnimObject2() { return g_main.animObject2; }
CartoonObject* AnimObject1() { return g_main.animObject1; }
CartoonBox* D() { return g_main.d; }
Timer* Clock2() { return g_main.clock2; }
MenuBar* MainMenu() { return g_main.window ? g_main.window->Menu() : nullptr; }

void OnWindowCreated() { D()->SetBackgroundPicture(ResourceBytes(IDR_BACKGROUND_JPG)); }

bool OnWindowMayClose() {
  // During a device listing, which its time limit keeps short, the request is kept
  // for its end; during a command the user started it is refused.
  if (RunnerBusy) KeepCloseUntilListingEnds();
  return !RunnerBusy;
}

void OnWindowResized() {
  Window* w = MainWindow();
  if (!w) return;
  D()->SetLeft(0);
  D()->SetTop(0);
  D()->SetWidth(w->ClientWidth());
  D()->SetHeight(w->ClientHeight());
  MsgBox1()->SetLeft(500);
  MsgBox1()->SetTop(
      static_cast<int>(static_cast<double>(w->ClientHeight()) - 90 - MsgBox1()->Height()));
}

void OnLabelTimer() {
  D()->DrawTextAt(94, 170, CurrentApk.Label);
  if (MsgBox()->Top() != 40) MsgBox()->SetTop(40);
}

void OnWindowDestroying() {
  // Not while another copy reads a package through them.
  const FolderLock workFiles = LockWorkFiles();
  FolderDeleteAll(RunDir + "\\.tmp");
  FileDelete(RunDir + "\\.tmp.zip");
}
