#include "app/devices.h"
#include "app/globals.h"
#include "app/handlers.h"
#include "app/main_window.h"
#include "app/texts.h"
#include "runner/console_runner.h"
#include "runtime/ui.h"

namespace {

// What the top label says about the listing: the numbered serials, or that none is attached.
Text DeviceStatusText(const DeviceInfo& devices) {
  if (devices.Serials.empty()) return kNoDevice;
  Text status = kDevicesConnected;
  for (size_t i = 0; i < devices.Serials.size(); ++i) {
    status += TextFromInt(static_cast<int>(i + 1)) + "# " + devices.Serials[i] + "\r\n";
  }
  return status;
}

void SetDeviceItemStates(bool anyDevice) {
  MainMenu()->SetItemEnabled(kMenuReboot, anyDevice);
  Button1()->SetEnabled(anyDevice);
}

void SetPackageItemStates() {
  MainMenu()->SetItemEnabled(kMenuDecompile, ApkLoaded);
  MainMenu()->SetItemEnabled(kMenuWebSearch, ApkLoaded);
}

// A device listing runs; a close request that comes meanwhile is carried out after it.
bool g_listing = false;
bool g_close_after_listing = false;

}  // namespace

void KeepCloseUntilListingEnds() {
  if (g_listing) g_close_after_listing = true;
}

void ListDevicesKeepingClose() {
  struct Lowered {
    ~Lowered() { g_listing = false; }  // also when the listing throws
  } lowered;
  g_listing = true;
  Devices = ListDevices();
  g_listing = false;
  if (g_close_after_listing) {
    g_close_after_listing = false;
    MainWindow()->Close();
  }
}

void OnDevicePollTimer() {
  // An earlier poll can still be inside ListDevices' adb-missing box, whose message loop brings
  // the ticks here: such a tick leaves everything to that poll.
  static bool polling = false;
  if (RunnerBusy || polling) return;
  struct Lowered {
    ~Lowered() { polling = false; }  // also when the listing throws
  } lowered;
  polling = true;
  ListDevicesKeepingClose();
  const bool anyDevice = !Devices.Serials.empty();
  SetDeviceItemStates(anyDevice);
  if (Button1()->Visible() != ApkLoaded && anyDevice) Button1()->SetVisible(ApkLoaded);
  SetPackageItemStates();

  const Text status = DeviceStatusText(Devices);
  if (MsgBox()->GetText() != status) MsgBox()->SetText(status);
  if (MsgBox1()->GetText() != InstallLog) MsgBox1()->SetText(InstallLog);
}

void OnBoxRightButtonDown(int, int, int) {
  if (RunnerBusy) return;
  const int x = CursorScreenX();
  const int y = CursorScreenY();
  MainMenu()->Popup(kMenuRoot, x, y);
  // Set after the pop-up has closed, from the last listing: they show in the menu bar and the
  // next pop-up.
  SetDeviceItemStates(!Devices.Serials.empty());
  SetPackageItemStates();
}
