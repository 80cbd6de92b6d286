#include "common/private_folder.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace folivra {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void throwError(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// Whoever owns `base`, or may write to it without its sticky bit, can
// rename the user's folder away and put one of their own in its place.
void checkNoOneElseControls(const fs::path& base) {
  struct stat info {};
  if (stat(base.c_str(), &info) != 0) throwError("cannot inspect folder", base, errno);
  bool ownedByAnother = info.st_uid != geteuid() && info.st_uid != 0;
  bool writableByOthers = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0;
  if (!S_ISDIR(info.st_mode) || ownedByAnother || writableByOthers) {
    throwError("folder is open to other users", base, EPERM);
  }
}

}  // namespace

std::string userFolderName() { return "folivra-" + std::to_string(geteuid()); }

void createPrivateFolder(const fs::path& path) {
  if (mkdir(path.c_str(), 0700) == 0) return;
  if (errno != EEXIST) throwError("cannot create folder", path, errno);
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) throwError("cannot inspect folder", path, errno);
  // Someone else's folder or a link could be read or redirected by others.
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) throwError("folder is not private", path, EPERM);
  if ((info.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) {
    throwError("cannot make folder private", path, errno);
  }
}

fs::path privateUserFolderIn(const fs::path& base, const std::string& leaf) {
  fs::create_directories(base);
  checkNoOneElseControls(base);
  fs::path own = base / userFolderName();
  createPrivateFolder(own);
  fs::path folder = own / leaf;
  createPrivateFolder(folder);
  return folder;
}

bool heldInMemory(const fs::path& folder) {
  struct statfs facts {};
  if (::statfs(folder.c_str(), &facts) != 0) return false;
  return facts.f_type == TMPFS_MAGIC || facts.f_type == RAMFS_MAGIC;
}

}  // namespace folivra
