/*
 * Quotes a helper's path below the program folder for an interpreter line.
 */
#include "runtime/tool_paths.h"

#include "runtime/quoting.h"

Text PathBelowForInterpreter(const Text& dir, const Text& file) {
  if (dir.find('%') != Text::npos) return QuotedForInterpreter(file);
  return QuotedForInterpreter(PathBelow(dir, file));
}
