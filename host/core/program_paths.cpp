/*
 * Joins fixed names onto the program's folder to get the data folder and, inside it, the
 * application library's path; the disk is not touched.
 */
#include "host/core/program_paths.h"

#include <filesystem>

namespace gui {

std::string dataFolder(const std::string& executableFolder) {
  return (std::filesystem::path(executableFolder) / "data").string();
}

std::string applicationLibraryPath(const std::string& executableFolder) {
  return (std::filesystem::path(dataFolder(executableFolder)) / "app.so").string();
}

}  // namespace gui
