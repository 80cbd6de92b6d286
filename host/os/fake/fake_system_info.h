#pragma once

#include "host/os/system_info.h"

namespace gui {

// Machine and user facts set by the test.
class FakeSystemInfo : public SystemInfo {
 public:
  std::string machineIdentifier;
  std::string user;
  std::vector<std::string> families;

  std::string machineId() override { return machineIdentifier; }
  std::string userName() override { return user; }
  std::vector<std::string> fontFamilies() override { return families; }
};

}  // namespace gui
