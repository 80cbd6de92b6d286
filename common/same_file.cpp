/*
 * Compares two paths as files on disk, then by their resolved spelling.
 */
#include "common/same_file.h"

#include <system_error>

namespace folivra {

namespace fs = std::filesystem;

bool isSameFileOnDisk(const fs::path& a, const fs::path& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code error;
  // A missing file makes equivalent report an error, so the comparison below decides.
  if (fs::equivalent(a, b, error) && !error) return true;
  std::error_code first, second;
  const fs::path one = fs::weakly_canonical(fs::absolute(a, first), first);
  const fs::path other = fs::weakly_canonical(fs::absolute(b, second), second);
  return !first && !second && one == other;
}

}  // namespace folivra
