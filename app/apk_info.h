// Reading one package: its label from aapt's badging output and its launcher icon from the
// archive.
#pragma once

#include "app/globals.h"
#include "runtime/text.h"

// Reads the package at path into a new record. Once the file has been found, the caller's text
// is replaced by its trimmed form. Sets ApkLoaded (false while reading, true at the end when the
// file was found); reports a missing file and a failed extraction in message boxes.
ApkInfo ReadApkInfo(Text& path);

// The output receiver registered for the aapt run: the output is not wanted.
void SilentOutputReceiver(const Text& output);
