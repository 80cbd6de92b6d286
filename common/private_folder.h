#pragma once

#include <filesystem>
#include <string>

namespace folivra {

// "folivra-<uid>": the folder of the user's own below a shared place.
std::string userFolderName();

// Makes `folder` (its parent must exist) a folder only the user can enter:
// creates it with mode 0700, or checks that the existing one is a real folder
// of the user's and takes away every other user's access to it. Throws
// std::filesystem::filesystem_error otherwise.
void createPrivateFolder(const std::filesystem::path& folder);

// The private folder "<base>/folivra-<uid>/<leaf>", made with the missing
// parents of `base`. Throws std::filesystem::filesystem_error when `base` is
// open to other users (someone else owns it, or may write to it without its
// sticky bit) or a level cannot be made private.
std::filesystem::path privateUserFolderIn(const std::filesystem::path& base, const std::string& leaf);

// Whether the files of `folder` are held in memory (tmpfs, ramfs), never on
// a disk; false when that cannot be told.
bool heldInMemory(const std::filesystem::path& folder);

}  // namespace folivra
