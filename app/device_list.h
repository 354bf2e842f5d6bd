// Reading adb's device list.
#pragma once

#include "runtime/text.h"

// The serial numbers of the devices that are ready, in the order of the list. The list is read
// line by line after the header line "List of devices attached". In a line with a tab, the text
// before its last tab is the serial (trimmed, blanks inside it kept) and what follows it the
// state; a line without a tab is split at blanks into the serial and the state. A state of
// exactly "device" gives the serial. Lines before the header (adb's daemon messages) and
// devices in any other state (offline, unauthorized, ...) are passed over; a text without the
// header gives none. CRLF and LF line ends alike; a zero byte ends the text.
TextList ParseDeviceList(const Text& listText);
