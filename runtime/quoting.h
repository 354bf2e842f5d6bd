// Paths written into command lines. Each path goes in double quotes, so a blank in it does not
// split it into several arguments; backslashes in front of a closing quote are doubled, so that
// programs reading their arguments by the usual rules do not take the quote for a literal one.
#pragma once

#include "runtime/text.h"

// A path as one argument of a command line that a program is started with directly.
Text Quoted(const Text& path);

// A path as one argument of a line that the command interpreter reads first. The interpreter
// replaces %NAME% by the value of NAME even inside quotes, so each % stands between two quoted
// pieces: the name between two of them then begins with a quote, which no variable's name does,
// and the interpreter leaves the text alone. The program reads the pieces back as one argument.
// Without a %, this is Quoted(path).
Text QuotedForInterpreter(const Text& path);
