#pragma once

#include <string>

namespace gui {

// The folder beside the program that holds the application library and its assets.
std::string dataFolder(const std::string& executableFolder);

// The application library the embedding loads: "<data folder>/app.so".
std::string applicationLibraryPath(const std::string& executableFolder);

}  // namespace gui
