#include <windows.h>

#include "runtime/gbk.h"
#include "runtime/msgbox_native.h"

// No owner and task-modal: every window of the thread is disabled while the box is open, and
// the box's own message loop keeps the timers running.
void MessageBoxNative(const Text& text, const Text& caption) {
  MessageBoxW(nullptr, WideFromGbk(text).c_str(), WideFromGbk(caption).c_str(),
              MB_OK | MB_TASKMODAL);
}
