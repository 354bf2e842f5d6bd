// File operations of the runtime. Paths are GBK texts; the Windows implementation converts them
// to UTF-16 and calls the W functions, the POSIX one (host tests) uses the bytes as they are.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "runtime/text.h"

// --- Files by number -------------------------------------------------------------------------
// A file number is a nonzero int while the file is open; 0 means none. Each number has one
// owner that closes it.

enum class FileAccess { Read, Write, ReadWrite };
enum class FileShare { None, Read, Write, ReadWrite };
enum class SeekFrom { Start, End };

// Opens an existing file (never creates one). 0 on failure or for an empty name.
int FileOpen(const Text& path, FileAccess access, FileShare share);
// Length of an open file in bytes; 0 for a number that is not open.
int32_t FileLength(int file);
// Moves the position. False when the new position would lie before the start or the number is
// not open; a position past the end is accepted.
bool FileSeek(int file, int32_t offset, SeekFrom from);
// Reads up to count bytes at the position and moves past them; fewer at the end of the file,
// none at or past the end, for a count of 0 or less, or when the read fails.
Bytes FileRead(int file, int32_t count);
// Closes a file number; a number that is not open is ignored.
void FileClose(int file);
// Total bytes read through FileRead since the start of the process (for measurements).
uint64_t FileBytesReadTotal();

// --- Whole files and folders -----------------------------------------------------------------

// True when anything (file or folder) exists at the path.
bool FileExists(const Text& path);
// Reads a whole file. False when it cannot be opened or read.
bool FileReadAll(const Text& path, Bytes* out);
// Creates the file, or empties it when it exists, with no sharing, and writes the non-empty
// blocks one after another. False for an empty name, a file that cannot be opened or a failed
// write.
bool FileWriteBlocks(const Text& path, std::initializer_list<const Bytes*> blocks);
// Deletes a file. False when nothing was deleted.
bool FileDelete(const Text& path);
// Deletes a folder with everything in it. False when it did not exist or could not be removed.
bool FolderDeleteAll(const Text& path);
// Creates a folder (its parent must exist). False when it could not be created.
bool FolderCreate(const Text& path);
// True when a file can be made in the folder. The probe is a file of a name no other process
// uses, gone again before the call returns: what others read and write there is not touched.
bool FolderWritable(const Text& path);
