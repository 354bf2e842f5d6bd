#include "app/open_apk.h"

void OpenApk(Text&) {}
