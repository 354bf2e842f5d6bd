// Handlers of the main window's units that belong to the device, install, decompile, reboot and
// web search functions.
#pragma once

void OnInstallButtonClick();  // 按钮1 clicked
void OnDevicePollTimer();     // 时钟2 tick
// Has adb list the devices into Devices. A close request that comes during the listing is kept
// and carried out once the listing has ended. The poll and the opening of a package list so.
void ListDevicesKeepingClose();
// During ListDevicesKeepingClose: keeps a close request for the listing's end. At any other time
// it does nothing.
void KeepCloseUntilListingEnds();
void OnBoxRightButtonDown(int x, int y, int keys);  // right button down over D
void OnMenuDecompile();                             // 反编译
void OnMenuWebSearch();                             // 查看有关此软件信息
void OnMenuRebootNormal();                          // 普通重启
void OnMenuRebootRecovery();                        // 重启到Recovery界面
void OnMenuRebootBootloader();                      // 重启到bootloader界面
