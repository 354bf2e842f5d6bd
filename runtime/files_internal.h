// What both file implementations share.
#pragma once

#include <new>

#include "runtime/text.h"

// Makes room for n bytes. A size the memory cannot hold (a damaged or hostile file) gives false
// and an empty block rather than an exception on the way up to a window procedure.
inline bool ResizeOrEmpty(Bytes* block, size_t n) {
  try {
    block->resize(n);
    return true;
  } catch (const std::bad_alloc&) {
    Bytes().swap(*block);
    return false;
  }
}
