/*
 * Turns the build's version constants into the strict text forms the updater is set up with, and
 * launches a downloaded installer through a private copy of the updater program. SetUpUpdates
 * clears old copies, then registers two callbacks with the updater: one leads to RunInstaller, the
 * other to RequestShutdown. RunInstaller reads the updater from the program folder, writes it out
 * under a name holding this process's id and starts it detached. The naming and the cleanup share
 * one prefix, so they must change together.
 */
#include "host/core/update_handoff.h"

#include <folivra/version.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "host/core/main_thread_dispatcher.h"
#include "host/core/window_manager.h"
#include "host/os/file_system.h"
#include "host/os/process.h"
#include "host/os/updater.h"

namespace gui {

namespace {

constexpr int kCheckIntervalSeconds = 86400;

// Digits only, as one word of a file version.
std::optional<unsigned> VersionWord(std::string_view text) {
  unsigned value = 0;
  // from_chars takes no sign or leading space for an unsigned value and stops at the first other
  // character, so "12a" is caught by `end` falling short; 65536 parses but fails the range check.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > UINT16_MAX)
    return std::nullopt;
  return value;
}

// Unlike VersionWord it sets no upper limit, because process ids can exceed 65535.
bool IsDecimal(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Rebuilds the text from the parsed numbers, so leading zeros vanish: "05.1.21" gives "5.1.21".
std::optional<std::string> ParsedVersion(std::string_view version) {
  std::string text;
  for (int part = 0; part < 3; ++part) {
    const auto dot = version.find('.');
    // Exactly two dots: the last part runs to the end.
    if ((part < 2) == (dot == std::string_view::npos)) return std::nullopt;
    // In the last part `dot` is npos, so substr takes all that remains; for "5.1.21" the words are
    // "5", "1" and "21".
    const auto word = VersionWord(version.substr(0, dot));
    if (!word) return std::nullopt;
    text += (part > 0 ? "." : "") + std::to_string(*word);
    if (dot != std::string_view::npos) version.remove_prefix(dot + 1);
  }
  return text;
}

}  // namespace

std::string VersionTextOf(std::string_view version) { return ParsedVersion(version).value_or("0.0.0"); }

std::string BuildVersionOf(std::string_view productVersion) {
  const auto plus = productVersion.find('+');
  if (plus == std::string_view::npos || !ParsedVersion(productVersion.substr(0, plus))) return "0";
  // The build number has the same limit as a version word: "5.1.21+70000" gives "0".
  const auto build = VersionWord(productVersion.substr(plus + 1));
  return build ? std::to_string(*build) : "0";
}

std::string GetVersionText() { return VersionTextOf(FOLIVRA_VERSION); }

std::string GetBuildVersion() { return BuildVersionOf(FOLIVRA_PRODUCT_VERSION); }

std::string DirectoryOf(std::string_view path) {
  const auto last = path.find_last_of("\\/");
  return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last));
}

std::string UpdaterCopyName(int processId) { return std::string(kUpdaterCopyPrefix) + std::to_string(processId); }

std::vector<std::string> UpdaterArguments(const std::string& copyPath, const std::string& installerPath,
                                          const std::string& programFolder, int processId) {
  return {copyPath, "--apply-update", installerPath, programFolder, std::to_string(processId)};
}

void UpdateHandOff::SetUpUpdates() {
  // Only names that this host gives its copies: the prefix and a process id.
  // A copy still running goes on from its open file.
  if (const std::string folder = services_.files.privateTempDir(); !folder.empty()) {
    for (const FolderEntry& entry : services_.files.listFiles(folder)) {
      const std::string_view name = entry.name;
      // The bare prefix, or a name such as "Folivra-updater-12.bak", does not match and stays.
      if (name.starts_with(kUpdaterCopyPrefix) && IsDecimal(name.substr(kUpdaterCopyPrefix.size())))
        services_.files.remove(folder + "/" + entry.name);
    }
  }
  // The callbacks hold `this`, so this object must outlive every call the updater makes to them.
  services_.updater.setUp({.versionText = GetVersionText(),
                           .buildVersion = GetBuildVersion(),
                           .checkIntervalSeconds = kCheckIntervalSeconds,
                           .runInstaller = [this](const std::string& installer) { return RunInstaller(installer); },
                           .requestShutdown = [this] { RequestShutdown(); }});
}

void UpdateHandOff::CleanUpUpdates() { services_.updater.cleanUp(); }

int UpdateHandOff::RunInstaller(const std::string& installerPath) {
  FileSystem& files = services_.files;
  // A folder that others can write to would let them swap the program
  // between its copy and its start.
  const std::string folder = files.privateTempDir();
  if (folder.empty()) return -1;
  const std::string programFolder = files.executableDir();
  const auto updater = files.read(programFolder + "/" + std::string(kUpdaterProgram));
  if (!updater) return -1;
  const int processId = services_.process.pid();
  const std::string copy = folder + "/" + UpdaterCopyName(processId);
  if (files.createNewProgram(copy, *updater) != NewFile::created) return -1;
  // Once started, the copy stays on disk, since it is the running program; only a failed start
  // removes it here.
  if (!services_.process.spawnDetached(UpdaterArguments(copy, installerPath, programFolder, processId))) {
    files.remove(copy);
    return -1;
  }
  return 1;
}

void UpdateHandOff::RequestShutdown() {
  WindowManager& windows = services_.windows;
  // The task captures the window manager rather than `this`, so it needs only the manager to exist
  // when it runs.
  services_.mainThread.Post([&windows] { windows.RequestClose(); });
}

}  // namespace gui
