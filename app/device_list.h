// Reading adb's device list.
#pragma once

#include "runtime/text.h"

// The serial numbers of the devices that are ready, in the order of the list. The list is read
// line by line after the header line "List of devices attached"; a line whose second field is
// exactly "device" gives its first field. Lines before the header (adb's daemon messages) and
// devices in any other state (offline, unauthorized, ...) are passed over; a text without the
// header gives none. CRLF and LF line ends alike; a zero byte ends the text.
TextList ParseDeviceList(const Text& listText);
