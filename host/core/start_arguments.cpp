#include "host/core/start_arguments.h"

#include "host/os/file_system.h"

namespace gui {

std::vector<std::string> ReadArguments(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int index = 1; index < argc; ++index) arguments.emplace_back(argv[index] ? argv[index] : "");
  return arguments;
}

std::vector<std::string> OpenList(const std::vector<std::string>& arguments, FileSystem& files) {
  std::vector<std::string> paths;
  for (const auto& argument : arguments) {
    if (!argument.empty() && files.exists(argument)) paths.push_back(argument);
  }
  return paths;
}

}  // namespace gui
