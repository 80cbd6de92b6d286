#pragma once

#include <filesystem>

namespace folivra {

// Whether two paths name one file, however links, "." and ".." spell them:
// the same file on disk, or for a file not there yet, the same path once
// the links of its folders are resolved. Reads the disk: call it off the
// main thread.
bool isSameFileOnDisk(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace folivra
