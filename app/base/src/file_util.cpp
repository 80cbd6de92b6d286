#include "base/src/file_util.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

#include "base/src/logger.h"
#include "base/src/text_util.h"
#include "common/file_creation_mask.h"
#include "common/link_target.h"
#include "common/replacement_file.h"

namespace folivra {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void throwError(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// What a result saved at `target` may do: a file it replaces keeps its
// own permissions, a new one gets those of any new file.
mode_t resultMode(const fs::path& target) {
  struct stat existing {};
  return stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777
                                              : 0666 & ~folivra::fileCreationMask();
}

// The file that writing to `target` replaces: the one a link names.
fs::path fileToReplace(const fs::path& target) {
  std::error_code unfollowed;
  fs::path file = fileNamedBy(target, unfollowed);
  if (unfollowed) throw fs::filesystem_error("cannot follow the link", target, unfollowed);
  return file;
}

std::string errorCodeText(const fs::filesystem_error& error) {
  return error.code() ? std::to_string(error.code().value()) : "-";
}

std::string errorMessage(const fs::filesystem_error& error) {
  return error.code() ? error.code().message() : error.what();
}

// The file path of a "file:" URI, the text itself for anything else.
std::string filePathOf(std::string_view text) {
  constexpr std::string_view scheme = "file:";
  if (text.size() < scheme.size()) return std::string(text);
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != scheme[i]) return std::string(text);
  }
  std::string_view rest = text.substr(scheme.size());
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    auto slash = rest.find('/');
    std::string_view host = rest.substr(0, slash);
    // A file on another machine has no local path.
    if (!host.empty() && host != "localhost") return std::string(text);
    rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  return percentDecode(rest).value_or(std::string(text));
}

// The longest text after a file name's last dot that is taken for its type.
constexpr std::size_t kLongestExtension = 10;

// ".pdf" for "Report.PDF" and "file.pdf?token=1": a short run of letters and
// digits after the last dot, in lower case, once a URL's query and fragment
// are gone. Anything else ("My.Secret Report", ".hidden") is no extension,
// so that no part of a name slips out as one.
std::string fileExtension(std::string_view name) {
  name = name.substr(0, name.find_first_of("?#"));
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return "";
  std::string_view run = name.substr(dot + 1);
  if (run.empty() || run.size() > kLongestExtension) return "";
  std::string extension = ".";
  for (char c : run) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return "";
    extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return extension;
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int value = 0;
    for (char c : text.substr(i + 1, 2)) {
      value <<= 4;
      if (c >= '0' && c <= '9') value |= c - '0';
      else if (c >= 'a' && c <= 'f') value |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') value |= c - 'A' + 10;
      else return std::nullopt;
    }
    decoded += static_cast<char>(value);
    i += 2;
  }
  return decoded;
}

void moveResultFile(const fs::path& file, const fs::path& target) {
  const mode_t mode = resultMode(target);
  if (chmod(file.c_str(), mode) != 0) throwError("cannot set the file's permissions", file, errno);
  moveFile(file, target);
}

void copyResultFile(const fs::path& file, const fs::path& target) {
  const mode_t mode = resultMode(target);
  copyFileAtomically(file, target, [mode](int fd, mode_t) { return fchmod(fd, mode); });
}

void moveFile(const fs::path& file, const fs::path& target) {
  moveFileWith(file, target, [](const fs::path& from, const fs::path& to) { fs::rename(from, to); });
}

void moveFileWith(const fs::path& file, const fs::path& linkOrTarget, const MoveFunction& move) {
  const fs::path target = fileToReplace(linkOrTarget);
  try {
    move(file, target);
    return;
  } catch (const fs::filesystem_error& error) {
    Logger::warn("Move failed (" + errorCodeText(error) + ": " + errorMessage(error) + "), copying instead",
                 "FileUtil");
  }
  copyFileAtomically(file, target);
  fs::remove(file);
}

void copyFileAtomically(const fs::path& file, const fs::path& linkOrTarget, const SetFileMode& setMode) {
  const fs::path target = fileToReplace(linkOrTarget);
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) throwError("cannot inspect file", file, errno);
  ReplacementFile partial(target);
  if (!partial.made()) throwError("cannot create file", target, partial.error());
  if (!partial.copyFrom(file.string())) throwError("cannot copy file", file, errno);
  if (setMode(partial.descriptor(), info.st_mode & 07777) != 0) {
    // FAT and exFAT keep no owner, group or other permissions and refuse
    // them; the copy is the user's file all the same.
    if (!isModeTheFileSystemCannotHold(errno))
      throwError("cannot set the file's permissions", partial.path(), errno);
    Logger::warn("Permissions not kept (" + std::to_string(errno) + "): " + redactPath(target.string()), "FileUtil");
  }
  if (!partial.replace(target, ReplacementFile::Permissions::asGiven))
    throwError("cannot replace file", target, errno);
}

void writeFileAtomically(const fs::path& linkOrTarget, std::string_view bytes) {
  const fs::path target = fileToReplace(linkOrTarget);
  ReplacementFile partial(target);
  if (!partial.made()) throwError("cannot create file", target, partial.error());
  if (!writeAll(partial.descriptor(), bytes.data(), bytes.size()))
    throwError("cannot write file", partial.path(), errno);
  if (!partial.replace(target)) throwError("cannot replace file", target, errno);
}

bool holdsWrittenFile(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return false;
  auto size = std::filesystem::file_size(file, error);
  return !error && size > 0;
}

std::optional<FileFingerprint> fingerprintOfFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return FileFingerprint{.size = bytes.size(), .hash = std::hash<std::string_view>{}(bytes)};
}

bool isSameFile(const fs::path& a, const fs::path& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code first, second;
  const fs::path one = fs::absolute(a, first), other = fs::absolute(b, second);
  return !first && !second && one == other;
}

std::string bytesToString(std::int64_t count) {
  if (count < 0) return "-";
  // Tenths of the unit, rounded half up as in decimal arithmetic.
  bool megabytes = count > 999999;
  std::int64_t tenthUnit = megabytes ? 100000 : 100;
  std::int64_t tenths = (count + tenthUnit / 2) / tenthUnit;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + (megabytes ? " MB" : " KB");
}

std::string redactPath(std::string_view text) {
  if (text.empty()) return "<空路径>";
  std::string path = filePathOf(text);

  std::vector<std::string_view> pieces;
  std::string_view rest = path;
  while (!rest.empty()) {
    auto slash = rest.find('/');
    std::string_view piece = rest.substr(0, slash);
    if (!piece.empty()) pieces.push_back(piece);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  if (pieces.empty()) return "/";

  std::string extension = fileExtension(pieces.back());

  // The one folder name kept goes into log lines: its control characters are escaped.
  if (pieces[0] == "Users" && pieces.size() >= 2) {
    std::size_t below = pieces.size() - 2;  // pieces below the user's home folder
    if (below == 0) return "~/";
    if (below == 1) return "~/*" + extension;
    std::string first = escapeControlCharacters(pieces[2]);
    return below == 2 ? "~/" + first + "/*" + extension : "~/" + first + "/…/*" + extension;
  }
  if (pieces.size() == 1) return "/*" + extension;
  return "/" + escapeControlCharacters(pieces[0]) + "/…/*" + extension;
}

}  // namespace folivra
