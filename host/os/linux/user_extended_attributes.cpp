#include "host/os/linux/user_extended_attributes.h"

#include <sys/xattr.h>

#include <cerrno>

namespace gui {
namespace {

// The attribute's full name, or nothing for a key that would be cut short at
// a zero byte and so name another attribute.
std::optional<std::string> attributeName(const std::string& key) {
  if (key.find('\0') != std::string::npos) return std::nullopt;
  return "user." + key;
}

bool isPlainPath(const std::string& path) { return path.find('\0') == std::string::npos; }

}  // namespace

std::optional<std::string> UserExtendedAttributes::get(const std::string& path, const std::string& key) {
  const auto name = attributeName(key);
  if (!name || !isPlainPath(path)) return std::nullopt;
  // The value may grow between asking its size and reading it; ask again then.
  for (;;) {
    const ssize_t size = ::getxattr(path.c_str(), name->c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t read = ::getxattr(path.c_str(), name->c_str(), value.data(), value.size());
    if (read >= 0) {
      value.resize(static_cast<std::size_t>(read));
      return value;
    }
    if (errno != ERANGE) return std::nullopt;
  }
}

bool UserExtendedAttributes::set(const std::string& path, const std::string& key, std::string_view value) {
  const auto name = attributeName(key);
  if (!name || !isPlainPath(path)) return false;
  return ::setxattr(path.c_str(), name->c_str(), value.data(), value.size(), 0) == 0;
}

void UserExtendedAttributes::remove(const std::string& path, const std::string& key) {
  const auto name = attributeName(key);
  if (!name || !isPlainPath(path)) return;
  ::removexattr(path.c_str(), name->c_str());
}

}  // namespace gui
