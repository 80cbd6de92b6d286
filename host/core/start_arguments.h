#pragma once

#include <string>
#include <vector>

namespace gui {

class FileSystem;

// The program's arguments after its own path, unchanged: the application gets them all.
std::vector<std::string> ReadArguments(int argc, const char* const* argv);

// The arguments that name an existing file or folder, in their order, as
// absolute paths: the documents to open at start. Relative ones are taken
// from `currentFolder`, so that the tabs kept for the next start still find
// their files when the program starts elsewhere.
std::vector<std::string> OpenList(const std::vector<std::string>& arguments, FileSystem& files,
                                  const std::string& currentFolder);

}  // namespace gui
