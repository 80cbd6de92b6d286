/*
 * Plays a disk with sets and maps keyed by the exact path string, which tests can fill and inspect
 * directly. Both kinds of write store into `files` and fail while `writeError` is set. Parent
 * folders are neither required nor made.
 */
#include "host/os/fake/fake_file_system.h"

namespace gui {

bool FakeFileSystem::exists(const std::string& path) {
  return files.contains(path) || directories.contains(path);
}

bool FakeFileSystem::isWritable(const std::string& path) {
  return files.contains(path) && !readOnly.contains(path) && writeError.empty();
}

std::optional<std::string> FakeFileSystem::read(const std::string& path) {
  const auto file = files.find(path);
  if (file == files.end()) return std::nullopt;
  return file->second;
}

WriteResult FakeFileSystem::writeAtomically(const std::string& path, std::string_view bytes) {
  if (!writeError.empty()) return {.error = writeError};
  files[path] = std::string(bytes);
  // Dropping the set time makes listFiles report the rewritten file as changed now.
  modified.erase(path);
  return {.written = true, .error = {}};
}

NewFile FakeFileSystem::createNew(const std::string& path, std::string_view bytes) {
  // The name is checked before `writeError`, so a taken name, a folder's included, gives nameTaken
  // even while writes fail.
  if (exists(path)) return NewFile::nameTaken;
  if (!writeError.empty()) return NewFile::failed;
  files[path] = std::string(bytes);
  return NewFile::created;
}

NewFile FakeFileSystem::createNewProgram(const std::string& path, std::string_view bytes) {
  const NewFile made = createNew(path, bytes);
  if (made == NewFile::created) programs.insert(path);
  return made;
}

void FakeFileSystem::remove(const std::string& path) {
  // The marks go with the content, so a new file of this name does not inherit them.
  files.erase(path);
  programs.erase(path);
  modified.erase(path);
}

void FakeFileSystem::createDirectories(const std::string& path) { directories.insert(path); }

void FakeFileSystem::createPrivateDirectories(const std::string& path) {
  directories.insert(path);
  privateDirectories.insert(path);
}

std::vector<FolderEntry> FakeFileSystem::listFiles(const std::string& folder) {
  std::vector<FolderEntry> entries;
  for (const auto& [path, content] : files) {
    const std::filesystem::path file(path);
    // Only direct children count: for "/a", "/a/b.txt" is listed but "/a/b/c.txt" is not.
    if (file.parent_path() != folder) continue;
    const auto time = modified.find(path);
    entries.push_back({file.filename().string(), time == modified.end() ? std::filesystem::file_time_type::clock::now()
                                                                         : time->second});
  }
  return entries;
}

}  // namespace gui
