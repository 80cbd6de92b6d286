/*
 * Turns the command line into a list of strings, picks out the ones that name existing files, and
 * words the message for a path that had to be refused. OpenList sorts each existing path by
 * whether it is valid UTF-8; a refused one can then go to RefusedNameMessage, which makes its
 * bytes readable.
 */
#include "host/core/start_arguments.h"

#include <filesystem>

#include "common/utf8_check.h"
#include "host/os/file_system.h"

namespace gui {

std::vector<std::string> ReadArguments(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  // A null entry becomes an empty string, so the later arguments keep their positions.
  for (int index = 1; index < argc; ++index) arguments.emplace_back(argv[index] ? argv[index] : "");
  return arguments;
}

std::vector<std::string> OpenList(const std::vector<std::string>& arguments, FileSystem& files,
                                  const std::string& currentFolder, std::vector<std::string>* refused) {
  std::vector<std::string> paths;
  for (const auto& argument : arguments) {
    if (argument.empty()) continue;
    const std::filesystem::path path = std::filesystem::path(argument);
    // With "/home/u" as the current folder, "docs/../a.pdf" becomes "/home/u/a.pdf"; an absolute
    // argument keeps its spelling, ".." included.
    const std::string absolute =
        path.is_absolute() ? argument
                           : (std::filesystem::path(currentFolder) / path).lexically_normal().string();
    if (!files.exists(absolute)) continue;
    if (folivra::isValidUtf8(absolute)) {
      paths.push_back(absolute);
    } else if (refused) {
      // The bytes at fault may be in the folder it was named from.
      refused->push_back(absolute);
    }
  }
  return paths;
}

std::string RefusedNameMessage(std::string_view path) {
  std::string readable;
  for (std::size_t i = 0; i < path.size();) {
    const auto lead = static_cast<unsigned char>(path[i]);
    // The lead byte gives the length to try: 0xC3 two, 0xE2 three, 0xF0 four. A stray 0x80 counts
    // as two and then fails the check.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (i + length <= path.size() && folivra::isValidUtf8(path.substr(i, length))) {
      readable += path.substr(i, length);
      i += length;
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      readable += std::string("\\x") + kHex[lead >> 4] + kHex[lead & 0xF];
      // Steps over one byte only, so that a valid character right behind the bad byte is still
      // shown as it is.
      ++i;
    }
  }
  return "Cannot open \u201C" + readable +
         "\u201D: its path is not valid UTF-8, which this program cannot carry. Rename the file or folder "
         "whose name holds a byte shown as \\xHH, then open it.";
}

}  // namespace gui
