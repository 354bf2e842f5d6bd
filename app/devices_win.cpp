#include "app/devices.h"

#include "app/device_list.h"
#include "app/texts.h"
#include "runner/console_runner.h"
#include "runtime/files.h"
#include "runtime/msgbox.h"
#include "runtime/platform.h"
#include "runtime/tool_paths.h"

namespace {

// A wedged adb server never answers; the poll must not wait for it for ever.
constexpr unsigned kListingLimitMs = 10000;

}  // namespace

DeviceInfo ListDevices() {
  // The device poll keeps firing while the box below is open; one box at a time is enough.
  static bool adbMissingBoxOpen = false;
  // Seeded once, so that list file names differ from one start of the tool to the next.
  static bool seeded = false;

  DeviceInfo info;
  if (!FileExists(PathBelow(RunDir, kAdbFile))) {
    if (!adbMissingBoxOpen) {
      adbMissingBoxOpen = true;
      MessageBoxShow(kAdbMissing, kCaptionInfo);
      adbMissingBoxOpen = false;
    }
    return info;
  }
  if (!seeded) {
    RandomSeed();
    seeded = true;
  }
  const Text name = "list_" + TextFromInt(RandomNumber(0, 1000)) + ".txt";
  // The redirect lands in the current directory, which is RunDir.
  RunConsoleCommand(PathBelowForInterpreter(RunDir, kAdbFile) + " devices>" + name,
                    kListingLimitMs);
  const Text listFile = RunDir + "\\" + name;
  Bytes list;
  FileReadAll(listFile, &list);
  FileDelete(listFile);
  // A listing cut off at its limit may be half written: it counts as none.
  if (RunnerCutOff) return info;
  info.Serials = ParseDeviceList(TextFromBytes(list));
  return info;
}
