// Helpers shared by the Windows tests.
#pragma once

#include "runtime/text.h"

// A path of the Linux build tree as Wine's Windows programs see it (drive Z: is the root).
Text WinPathFromHost(const char* hostPath);

// The build's tool folder (qvapk.exe, zip\zip.exe) and the folder of the test programs.
Text ToolDir();
Text TestBinDir();

// A new empty folder under the temporary folder; name is put into its path (GBK, may hold blanks
// and Chinese characters).
Text MakeTempDir(const Text& name);

// Writes a text file with exactly these bytes.
bool WriteTextFile(const Text& path, const Text& bytes);
// Reads a whole file as text; empty when missing.
Text ReadTextFile(const Text& path);
// Copies a file.
bool CopyFileTo(const Text& from, const Text& to);
