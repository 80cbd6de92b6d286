#include "host/os/fake/fake_file_system.h"

namespace gui {

bool FakeFileSystem::exists(const std::string& path) {
  return files.contains(path) || directories.contains(path);
}

std::optional<std::string> FakeFileSystem::read(const std::string& path) {
  const auto file = files.find(path);
  if (file == files.end()) return std::nullopt;
  return file->second;
}

bool FakeFileSystem::writeAtomically(const std::string& path, std::string_view bytes) {
  if (failWrites) return false;
  files[path] = std::string(bytes);
  return true;
}

void FakeFileSystem::remove(const std::string& path) { files.erase(path); }

void FakeFileSystem::createDirectories(const std::string& path) { directories.insert(path); }

}  // namespace gui
