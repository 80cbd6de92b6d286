#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gui {

// The outcome of a write: converts to true when the content was written,
// else `error` says why not.
struct WriteResult {
  bool written = false;
  std::string error;
  explicit operator bool() const { return written; }
};

// What writeAtomically(path) names the temporary it writes before renaming
// it over path: path, this marker and six letters or digits. No one else
// names a file so, which lets the leftovers of an interrupted write be told
// from the user's own copies ("prefs.json.backup").
inline constexpr std::string_view kWriteTemporaryMarker = ".partial-";

// What createNew did.
enum class NewFile { created, nameTaken, failed };

// A regular file directly inside a folder.
struct FolderEntry {
  std::string name;
  std::filesystem::file_time_type modified;
};

// The host's access to files. Paths are UTF-8.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The user's folder for program settings, or "" when the system names none.
  virtual std::string configDir() = 0;
  // The folder that holds the running program.
  virtual std::string executableDir() = 0;

  // The host's own temporary folder, which only the user can enter:
  // "folivra-<uid>/host" in the session's runtime folder, else in the
  // system's temporary folder, made when missing; "" when neither place
  // gives a private folder.
  virtual std::string privateTempDir() = 0;

  virtual bool exists(const std::string& path) = 0;
  // Whether the path names a regular file that is not read-only and that
  // opens for writing. The file is not changed.
  virtual bool isWritable(const std::string& path) = 0;
  // The whole content, or nothing when the file cannot be read or is not a
  // regular file (a FIFO, a device, a folder, a socket); never waits.
  virtual std::optional<std::string> read(const std::string& path) = 0;
  // Replaces the file's content as one step: a write that fails or is cut
  // short leaves the earlier content in place. An existing file keeps its
  // permissions, and one that is read-only is not replaced. A symbolic link
  // is followed: the file it names gets the content and the link stays.
  virtual WriteResult writeAtomically(const std::string& path, std::string_view bytes) = 0;
  // Creates a file of that name that only the user can read, with the bytes.
  // An existing name is never opened, not even through a symbolic link
  // (nameTaken); a file that cannot be written whole is removed again (failed).
  virtual NewFile createNew(const std::string& path, std::string_view bytes) = 0;
  // As createNew, for a program that the user may run too.
  virtual NewFile createNewProgram(const std::string& path, std::string_view bytes) = 0;
  // Deletes a file; a missing file is not an error.
  virtual void remove(const std::string& path) = 0;
  // Creates the folder and its missing parents; failures show in later writes.
  virtual void createDirectories(const std::string& path) = 0;
  // As createDirectories, and the folder itself, new or not, is one only
  // the user may enter (the parents are left as they are).
  virtual void createPrivateDirectories(const std::string& path) = 0;
  // The regular files directly in the folder, not symbolic links; none when
  // it cannot be read.
  virtual std::vector<FolderEntry> listFiles(const std::string& folder) = 0;
};

}  // namespace gui
