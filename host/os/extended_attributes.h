#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gui {

// Small named values kept with a file, beside its content. Paths and keys are
// UTF-8; values are bytes.
class ExtendedAttributes {
 public:
  virtual ~ExtendedAttributes() = default;

  // The value, or nothing when the file has no such attribute, or the file is
  // missing, unreadable or on a file system without attributes.
  virtual std::optional<std::string> get(const std::string& path, const std::string& key) = 0;
  // Stores the value on an existing file; false when it could not be stored.
  // Never creates the file.
  virtual bool set(const std::string& path, const std::string& key, std::string_view value) = 0;
  // Removes the attribute; the file's content and its other attributes stay.
  virtual void remove(const std::string& path, const std::string& key) = 0;
};

}  // namespace gui
