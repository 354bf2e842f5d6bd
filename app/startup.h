// The start of the tool: arguments, program directory, registration, the main window and the
// package named on the command line.
#pragma once

// Called once after the runtime's start and before the message loop.
void StartUp();
