// Growing a block to a size that comes from outside: a file's length, a picture's header.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

// Makes room for n elements. A size the memory cannot hold (a damaged or hostile file) gives
// false and an empty block rather than an exception on the way up to a window procedure or
// through a decoder library's frames.
template <typename T>
bool ResizeOrEmpty(std::vector<T>* block, size_t n) {
  try {
    block->resize(n);
    return true;
  } catch (const std::bad_alloc&) {
    std::vector<T>().swap(*block);
    return false;
  }
}
