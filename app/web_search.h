// Looking the opened application up on the web.
#pragma once

#include "runtime/text.h"

// The address of a web search results page; a text appended to it becomes the search term.
extern const char WebSearchAddress[];

// What the search opens: the address with the label behind it, as UTF-8 and percent-encoded, so
// the page searches for the whole label, whatever characters it holds.
Text WebSearchTarget(const Text& label);
