#include <cstdio>

#include "runtime/msgbox_native.h"

// The host build has no windows: the box becomes a line on standard error, in GBK as it is.
void MessageBoxNative(const Text& text, const Text& caption) {
  std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
}
