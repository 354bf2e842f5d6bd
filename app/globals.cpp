/*
 * Storage for the run-wide globals; only ApkLoaded gets an explicit starting value.
 */
#include "app/globals.h"

TextList CommandLineArgs;
Text RunDir;
ApkInfo CurrentApk;
DeviceInfo Devices;
bool ApkLoaded = false;
Text InstallLog;
