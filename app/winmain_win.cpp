// The program's entry: the runtime comes up in the program's directory, StartUp builds the tool,
// and the message loop runs until the last window is gone.
#include <windows.h>

#include "app/startup.h"
#include "runtime/platform.h"
#include "runtime/ui.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // A folder the tool cannot name is left as it is: nothing is written there or anywhere else.
  if (!ProgramFolderUsable(ProgramPath())) return 0;
  SetCurrentDir(ProgramDir());
  StartUp();
  return RunMessageLoop();
}
