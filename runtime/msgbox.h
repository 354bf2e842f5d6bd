// Modal message boxes: OK button only, no icon, owned by no window, modal to all the tool's
// windows. Timers and other window messages keep being dispatched while one is open.
#pragma once

#include "runtime/text.h"

// The caption where the caller gives none: "信息：".
extern const char kDefaultMessageCaption[];

void MessageBoxShow(const Text& text, const Text& caption = kDefaultMessageCaption);

// Tests observe the boxes instead of answering them: while an observer is set, MessageBoxShow
// hands it the text and caption and shows nothing.
using MessageBoxObserver = void (*)(const Text& text, const Text& caption);
void SetMessageBoxObserver(MessageBoxObserver observer);
