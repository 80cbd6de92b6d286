#pragma once

#include <string>
#include <vector>

namespace gui {

class FileSystem;

// The program's arguments after its own path, unchanged: the application gets them all.
std::vector<std::string> ReadArguments(int argc, const char* const* argv);

// The arguments that name an existing file or folder, in their order: the
// documents to open at start.
std::vector<std::string> OpenList(const std::vector<std::string>& arguments, FileSystem& files);

}  // namespace gui
