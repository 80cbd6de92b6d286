#pragma once

#include <sys/types.h>

namespace folivra {

// The process's file creation mask, read without changing it: umask()
// only reads it by setting it, which would briefly change the mode of
// files other threads create meanwhile. 022 where the kernel does not tell.
mode_t fileCreationMask();

// Whether `error`, from setting a file's permissions, is a file system that
// cannot hold them (FAT and exFAT keep no owner, group or other
// permissions and refuse them) rather than a failure.
bool isModeTheFileSystemCannotHold(int error);

}  // namespace folivra
