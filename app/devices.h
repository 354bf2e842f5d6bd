// The attached devices, as adb lists them.
#pragma once

#include "app/globals.h"

// Has adb list the attached devices and returns the serial numbers of those that are ready.
// When adb is missing, says so in a message box and returns none.
DeviceInfo ListDevices();
