// The application's global state for the whole run. Each global owns its value; storing a new
// value releases the old one.
#pragma once

#include "runtime/text.h"

// The record of one package read.
struct ApkInfo {
  Text Path;        // the package path
  Bytes IconBytes;  // the icon file as unpacked from the package
  Text Label;       // the application label
};

// The record of one device listing.
struct DeviceInfo {
  TextList Serials;  // numbered from 1 through TextListAt; possibly empty
};

extern TextList CommandLineArgs;  // the command-line arguments, numbered from 1
extern Text RunDir;               // the program's directory, without a trailing backslash
extern ApkInfo CurrentApk;        // the package last read
extern DeviceInfo Devices;        // the last device listing; no serials until the first one
extern bool ApkLoaded;            // a package has been read
extern Text InstallLog;           // the output of the last install
