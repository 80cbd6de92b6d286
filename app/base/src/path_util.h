#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

// A new path in the temporary folder, ending in `extension` (".pdf"; none
// when empty). The path is reserved by an empty file created exclusively, so
// no other caller gets it: the caller replaces that file with its own, and
// removes it when done. A writer that picks its format by the name's
// extension is given the extension here, never appended afterwards, which
// would leave the reservation behind.
std::string generateUniqueTemporaryPath(std::string_view extension = {});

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
