// The program's entry: the runtime comes up in the program's directory, StartUp builds the tool,
// and the message loop runs until the last window is gone.
#include <windows.h>

#include "app/startup.h"
#include "runtime/platform.h"
#include "runtime/ui.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  SetCurrentDir(ProgramDir());
  StartUp();
  return RunMessageLoop();
}
