// Handlers whose functions are not built yet.
#include "app/handlers.h"

void OnMenuWebSearch() {}
void OnMenuRebootNormal() {}
void OnMenuRebootRecovery() {}
void OnMenuRebootBootloader() {}
