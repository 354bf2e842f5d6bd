// Data embedded in the program file.
#pragma once

#include "runtime/text.h"

// The bytes of an RCDATA resource of the program file; empty when it is missing.
Bytes ResourceBytes(int id);
