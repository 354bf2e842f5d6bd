/*
 * Copies an RCDATA resource of the running program into a byte block; any failed lookup step gives
 * an empty block.
 */
#include <windows.h>

#include "runtime/resources.h"

Bytes ResourceBytes(int id) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!found) return Bytes();
  HGLOBAL loaded = LoadResource(module, found);
  const auto* data = loaded ? static_cast<const unsigned char*>(LockResource(loaded)) : nullptr;
  if (!data) return Bytes();
  // Copied out, since the locked pointer reaches into the loaded module's image.
  return Bytes(data, data + SizeofResource(module, found));
}
