#pragma once

#include <sys/types.h>

namespace folivra {

// The process's file creation mask, read without changing it: umask()
// only reads it by setting it, which would briefly change the mode of
// files other threads create meanwhile. 022 where the kernel does not tell.
mode_t fileCreationMask();

}  // namespace folivra
