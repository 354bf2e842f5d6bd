/*
 * Sends each message box to the observer when one is set, otherwise to the platform's box; setting
 * a null observer brings the platform box back.
 */
#include "runtime/msgbox.h"

#include "runtime/msgbox_native.h"

// 信息：
const char kDefaultMessageCaption[] = "\xd0\xc5\xcf\xa2\xa3\xba";

namespace {
MessageBoxObserver g_observer = nullptr;
}

void SetMessageBoxObserver(MessageBoxObserver observer) { g_observer = observer; }

void MessageBoxShow(const Text& text, const Text& caption) {
  if (g_observer) {
    g_observer(text, caption);
    return;
  }
  MessageBoxNative(text, caption);
}
