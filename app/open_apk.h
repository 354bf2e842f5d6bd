// Opening a package for the main window.
#pragma once

#include "runtime/text.h"

// Reads the package, shows its icon and label on the box, lists the devices and sets the install
// button. A close request during the listing is carried out after it. The caller's path is
// replaced by its trimmed form when the file was found.
void OpenApk(Text& path);
