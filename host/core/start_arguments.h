#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gui {

class FileSystem;

// The program's arguments after its own path, unchanged: the application gets them all.
std::vector<std::string> ReadArguments(int argc, const char* const* argv);

// The arguments that name an existing file or folder, in their order, as
// absolute paths: the documents to open at start. Relative ones are taken
// from `currentFolder`, so that the tabs kept for the next start still find
// their files when the program starts elsewhere.
// A name that is not valid UTF-8 cannot travel in the application's
// messages without being changed, and a changed name would open nothing and
// be kept for the next start: such files are left out and, when `refused` is
// given, their absolute paths are added to it, whether the bytes at fault
// are in the name given or in the current folder's.
std::vector<std::string> OpenList(const std::vector<std::string>& arguments, FileSystem& files,
                                  const std::string& currentFolder, std::vector<std::string>* refused = nullptr);

// What the user is told of a file that is not opened because its name is not
// valid UTF-8: the name with each byte that breaks it written as \xHH.
std::string RefusedNameMessage(std::string_view path);

}  // namespace gui
