#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace folivra {

// Makes the application's temporary folder, private to the user, once per
// run: "folivra-<uid>/tmp" in the session's runtime folder, else in the
// user's cache folder (each made with its parents), else a new folder of a
// random name in the system's temporary folder. Start-up calls it before
// anything else; throws std::filesystem::filesystem_error only when not even
// the last can be made.
void ensureGlobalDirectories();

// The temporary folder; throws std::logic_error before ensureGlobalDirectories.
const std::filesystem::path& temporaryFolder();

// A new path in the temporary folder. Its name is reserved by an empty file
// created exclusively, so no other caller gets it; a caller may replace that
// file, or append an extension and create its own file beside it.
std::string generateUniqueTemporaryPath();

// A new path for a picture of a page, reserved as generateUniqueTemporaryPath
// does, in this run's pictures folder: "pictures-<process id>" in the
// temporary folder, made on first use. removeRunPictures removes the folder
// at the end of the run, and ensureGlobalDirectories removes those of
// earlier runs that ended without. With `inMemoryOnly` (pictures of a
// password-protected document), none unless the folder's files are held in
// memory: such pictures never reach a disk.
std::optional<std::string> generatePicturePath(bool inMemoryOnly);

// Removes this run's pictures folder with everything in it.
void removeRunPictures();

// Forgets the temporary folder so that tests can set it up again.
void resetGlobalDirectoriesForTesting();

}  // namespace folivra
