#include "runtime/msgbox.h"

#include "runtime/msgbox_native.h"

// 信息：
const char kDefaultMessageCaption[] = "\xd0\xc5\xcf\xa2\xa3\xba";

namespace {
MessageBoxObserver gObserver = nullptr;
}

void SetMessageBoxObserver(MessageBoxObserver observer) { gObserver = observer; }

void MessageBoxShow(const Text& text, const Text& caption) {
  if (gObserver) {
    gObserver(text, caption);
    return;
  }
  MessageBoxNative(text, caption);
}
