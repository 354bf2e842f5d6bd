// The console command runner: runs one command line hidden through the command interpreter,
// gathers its standard output and standard error through one pipe, and keeps the window's
// messages flowing while it waits.
#pragma once

#include "runtime/text.h"

// Takes the whole output gathered so far in the current run.
using OutputReceiver = void (*)(const Text& output);

extern OutputReceiver RunnerReceiver;  // registered right before a run; stays until replaced
extern bool RunnerBusy;                // true while a command runs
extern Text RunnerOutput;              // gathered in the current run; emptied when a run starts
extern Text RunnerLastOutput;          // copy after every read; emptied only by its reader
extern bool RunnerCutOff;              // the last run was ended by its time limit

// Waits as long as the command runs.
constexpr unsigned kRunWithoutLimit = 0xFFFFFFFFu;

// Runs the command line (without the interpreter prefix) and returns what it printed, once it has
// ended. Window messages are dispatched meanwhile. While another run is going on it starts
// nothing and returns the empty text at once. A command still running when timeLimitMs has
// passed is ended together with every process it started; the run then returns what it had
// gathered and sets RunnerCutOff. A command still running when the tool ends in any way (Task
// Manager, a crash) is ended by the system together with every process it started; what a
// command that ended by itself left running (adb's server) stays.
Text RunConsoleCommand(const Text& commandLine, unsigned timeLimitMs = kRunWithoutLimit);
