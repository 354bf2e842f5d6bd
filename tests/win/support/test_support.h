// Helpers shared by the Windows tests.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/scoped_win.h"
#include "runtime/text.h"

// A message box as the tests see it: its text first, its caption second.
using Box = std::pair<Text, Text>;
// The boxes recorded since the last RecordBoxes(), in the order they were shown.
extern std::vector<Box> g_boxes;
// The observer that records: appends the box to g_boxes. Observers of a test's own call it too.
void RecordBox(const Text& text, const Text& caption);
// Empties g_boxes and records every box instead of showing it, until the observer is cleared.
void RecordBoxes();

// Puts the application's globals back as they are at the start. RunDir stays: ProgramFolder
// sets it.
void ResetAppGlobals();
// A test of the application starts from the state of a new start: boxes are recorded, no output
// receiver is registered and the application's globals are as at the start.
void BeginAppTest();
// What a test of the application leaves behind goes: boxes show again, no output receiver is
// registered and the application's globals are as at the start.
void EndAppTest();

// A path of the Linux build tree as Wine's Windows programs see it (drive Z: is the root).
Text WinPathFromHost(const char* hostPath);

// The build's tool folder (qvapk.exe, zip\zip.exe) and the folder of the test programs.
Text ToolDir();
Text TestBinDir();

// A new empty folder under the temporary folder; name is put into its path (GBK, may hold blanks
// and Chinese characters).
Text MakeTempDir(const Text& name);

// The names of the files in dir that match the pattern (wildcards allowed).
TextList FilesMatching(const Text& dir, const Text& pattern);

// Makes a folder the program's folder, as at the tool's start: the runtime's program directory,
// RunDir and the current directory. When it goes it restores the current directory it found
// first and deletes the folder if it made it.
class ProgramFolder {
 public:
  ProgramFolder() = default;
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;
  ~ProgramFolder();

  // A new empty folder from MakeTempDir(name); the one made before goes. False when the current
  // directory could not be set.
  bool Make(const Text& name);
  // An existing folder, which stays.
  bool Use(const Text& dir);
  const Text& Path() const { return dir_; }

 private:
  bool Enter(const Text& dir, bool made);

  Text dir_;
  bool made_ = false;
  std::wstring saved_cwd_;
};

// Starts a whole command line without a console window and without waiting; false when it could
// not be started. Under Wine a Linux program comes without a process handle.
bool StartWithoutWindow(std::wstring commandLine, ScopedProcessInfo* started);

// Makes a folder that exists unwritable for as long as this lives: Wine runs as root here, whom
// no permission stops, so the Linux immutable flag is set on the folder (chattr +i). The flag
// goes again when this goes, also when the test fails, so the folder can be deleted.
class UnwritableFolder {
 public:
  explicit UnwritableFolder(const Text& dir);
  ~UnwritableFolder();
  UnwritableFolder(const UnwritableFolder&) = delete;
  UnwritableFolder& operator=(const UnwritableFolder&) = delete;

  // False when the flag could not be set.
  bool Made() const { return made_; }

 private:
  Text dir_;
  bool made_ = false;
};

// The default value of a key under HKEY_CURRENT_USER\Software\Classes, read with
// RegQueryValueExW; "<missing>" when the key or value is not there or is not a string.
std::wstring UserClassDefault(const std::wstring& key);

// Checks the condition every 100 ms until it holds; false when it did not within `seconds`.
bool WaitFor(const std::function<bool()>& condition, double seconds);

// What a file holds once it has at least `lines` lines ending in "\r\n", or after 10 s: for the
// records that stand-in programs, started without waiting, append to.
Text ReadTextFileWithLines(const Text& path, size_t lines);

// Writes a text file with exactly these bytes.
bool WriteTextFile(const Text& path, const Text& bytes);
// Reads a whole file as text; empty when missing.
Text ReadTextFile(const Text& path);
// Copies a file.
bool CopyFileTo(const Text& from, const Text& to);

// The short (8.3) form of an existing path; empty when the system gives none.
std::wstring ShortPathOf(const std::wstring& path);
