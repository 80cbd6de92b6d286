/*
 * Takes the creation mask from the kernel's own status text, and sorts errno values from setting
 * permissions into refusals and real failures.
 */
#include "file_creation_mask.h"

#include <cerrno>
#include <cstdio>

namespace folivra {

mode_t fileCreationMask() {
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    // Scanned as octal: the text 0022 gives 18, which is 022.
    unsigned int mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask & 0777);
  }
  return 022;  // the common default
}

bool isModeTheFileSystemCannotHold(int error) {
  return error == EPERM || error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP;
}

}  // namespace folivra
