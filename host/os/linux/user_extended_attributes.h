#pragma once

#include "host/os/extended_attributes.h"

namespace gui {

// Extended attributes in the file system's "user." namespace: the key
// "folivra.mac.viewport" is the attribute "user.folivra.mac.viewport".
// File systems without them behave as if no file had any attribute.
class UserExtendedAttributes final : public ExtendedAttributes {
 public:
  std::optional<std::string> get(const std::string& path, const std::string& key) override;
  bool set(const std::string& path, const std::string& key, std::string_view value) override;
  void remove(const std::string& path, const std::string& key) override;
};

}  // namespace gui
