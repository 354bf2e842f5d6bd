// Handlers whose functions are not built yet.
#include "app/handlers.h"

void OnInstallButtonClick() {}
void OnDevicePollTimer() {}
void OnBoxRightButtonDown(int, int, int) {}
void OnMenuDecompile() {}
void OnMenuWebSearch() {}
void OnMenuRebootNormal() {}
void OnMenuRebootRecovery() {}
void OnMenuRebootBootloader() {}
