// Installing the package that was read last on the attached device.
#pragma once

#include "runtime/text.h"

// The output receiver of the install: InstallLog becomes the output gathered so far followed by
// "\r\n". It stays registered after the install, so later runs feed InstallLog too.
void InstallOutputReceiver(const Text& output);
