/*
 * Menu handler that opens a web search for the label of the package last read.
 */
#include "app/globals.h"
#include "app/handlers.h"
#include "app/web_search.h"
#include "runtime/platform.h"

void OnMenuWebSearch() { ShellOpen(WebSearchTarget(CurrentApk.Label)); }
