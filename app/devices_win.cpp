#include "app/devices.h"

#include "app/device_list.h"
#include "app/texts.h"
#include "runner/console_runner.h"
#include "runtime/files.h"
#include "runtime/msgbox.h"
#include "runtime/platform.h"
#include "runtime/tool_paths.h"

DeviceInfo ListDevices() {
  // The device poll keeps firing while the box below is open; one box at a time is enough.
  static bool adb_missing_box_open = false;
  // Seeded once, so that list file names differ from one start of the tool to the next.
  static bool seeded = false;

  DeviceInfo info;
  if (!FileExists(PathBelow(RunDir, kAdbFile))) {
    if (!adb_missing_box_open) {
      adb_missing_box_open = true;
      MessageBoxShow(kAdbMissing, kCaptionInfo);
      adb_missing_box_open = false;
    }
    return info;
  }
  if (!seeded) {
    RandomSeed();
    seeded = true;
  }
  const Text name = "list_" + TextFromInt(RandomNumber(0, 1000)) + ".txt";
  // The redirect lands in the current directory, which is RunDir.
  RunConsoleCommand(PathBelowForInterpreter(RunDir, kAdbFile) + " devices>" + name);
  const Text list_file = RunDir + "\\" + name;
  Bytes list;
  FileReadAll(list_file, &list);
  FileDelete(list_file);
  info.Serials = ParseDeviceList(TextFromBytes(list));
  return info;
}
