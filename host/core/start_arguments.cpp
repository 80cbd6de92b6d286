#include "host/core/start_arguments.h"

#include <filesystem>

#include "host/os/file_system.h"

namespace gui {

std::vector<std::string> ReadArguments(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int index = 1; index < argc; ++index) arguments.emplace_back(argv[index] ? argv[index] : "");
  return arguments;
}

std::vector<std::string> OpenList(const std::vector<std::string>& arguments, FileSystem& files,
                                  const std::string& currentFolder) {
  std::vector<std::string> paths;
  for (const auto& argument : arguments) {
    if (argument.empty()) continue;
    const std::filesystem::path path = std::filesystem::path(argument);
    const std::string absolute =
        path.is_absolute() ? argument
                           : (std::filesystem::path(currentFolder) / path).lexically_normal().string();
    if (files.exists(absolute)) paths.push_back(absolute);
  }
  return paths;
}

}  // namespace gui
