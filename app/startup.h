// The start of the tool: arguments, program directory, registration, the main window and the
// package named on the command line.
#pragma once

#include "runtime/text.h"

// False, after a box that says so, when the program's path (as ProgramPath gives it) holds
// characters that the tool cannot use: the tool cannot reach its folder and must write nothing.
bool ProgramFolderUsable(const Text& programPath);

// Called once after the runtime's start and before the message loop.
void StartUp();
