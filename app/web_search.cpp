#include "app/web_search.h"

const char WebSearchAddress[] = "https://www.baidu.com/s?ie=utf-8&word=";

Text WebSearchTarget(const Text& label) { return WebSearchAddress + label; }
