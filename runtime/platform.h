// Process-level services of the runtime: the program's own place, the command line, message
// pumping, starting programs, the registry, the shell and pseudo-random numbers.
#pragma once

#include "runtime/text.h"

// Dispatches window messages until the queue is empty or the next message is a quit message.
void ProcessPendingMessages();

// 1 for Win32s, 2 for Windows 9x, 3 for the NT family, 0 for anything else.
int PlatformKind();

// The full path of the running program file. Where GBK lacks a character of it, its short form
// (8.3 names) when that converts whole, else the path with "?" for each lost character.
Text ProgramPath();
// The program's directory (without a trailing backslash) and file name: the program path cut at
// its last backslash, found with the GBK double-byte rules.
Text ProgramDir();
Text ProgramFileName();
// Tests run the tool's logic from a folder of their own: from this call on ProgramDir() gives dir.
void OverrideProgramDirForTests(const Text& dir);
// Makes a directory the current directory of the process.
bool SetCurrentDir(const Text& dir);

// The process command line as the system gives it, except that an argument holding a character
// that GBK lacks is given in its short form when that converts whole; lost characters of the rest
// become "?".
Text ProcessCommandLine();

// Starts the program file at `program` (a full path: nothing is searched for it) with the given
// command line, its window hidden. With wait it returns once the process has ended, without it
// after at most a second's wait for the program to become ready for input. False when it could
// not be started.
bool StartProgramHidden(const Text& program, const Text& commandLine, bool wait);

// The registry roots the tool writes to.
enum class RegistryRoot { ClassesRoot, CurrentUser };

// Writes a text value (REG_SZ). keyAndName is split at its last backslash into the key path and
// the value name; an empty name is the key's default value. Missing keys are created. False when
// the value could not be set.
bool RegistryWrite(RegistryRoot root, const Text& keyAndName, const Text& value);

// Hands a text (a web address, a file) to the shell's "open" verb, shown normally.
bool ShellOpen(const Text& what);

// Seeds the pseudo-random numbers; once per process is enough.
void RandomSeed();
// A pseudo-random whole number from lo to hi, both included.
int RandomNumber(int lo, int hi);
