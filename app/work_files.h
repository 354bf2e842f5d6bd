// The working files in the program's folder (.tmp.txt, .tmp.zip and the folder .tmp) are shared
// by every copy of the program started from that folder: one copy at a time works with them.
#pragma once

#include "runtime/folder_lock.h"

// Takes the lock of RunDir's working files for as long as the returned object lives. While
// another copy holds it, the window stays live as while a command runs: a close is refused, and
// the device poll and the menu stay away. After waitMs the copy goes on without the lock.
FolderLock LockWorkFiles(unsigned waitMs = kFolderLockWaitMs);
