#pragma once

#include <filesystem>
#include <system_error>

namespace folivra {

// The file that writing to `path` means. A name that is a symbolic link
// stands for the file it names, through a chain of links, so that a file
// written through a link changes that file and keeps the link: renaming
// over the name itself would put a file of its own in the link's place and
// leave the file it named as it was. Any other name is returned as it is.
//
// Fails as the system would open the name: with ELOOP on a chain of links
// that does not end, and with EACCES on a link that another user left in a
// sticky folder anyone may write to (as /tmp), which could point at any
// file of the user's.
std::filesystem::path fileNamedBy(const std::filesystem::path& path, std::error_code& error);

}  // namespace folivra
