// The platform's own message box behind MessageBoxShow.
#pragma once

#include "runtime/text.h"

void MessageBoxNative(const Text& text, const Text& caption);
