#pragma once

#include "host/os/system_info.h"

namespace gui {

// Machine and user facts from the system; font families from Qt.
class LinuxSystemInfo : public SystemInfo {
 public:
  explicit LinuxSystemInfo(std::string machineIdFile = "/etc/machine-id");

  // Derived from the system's machine id for this application alone, in the
  // same 32-digit form, so that it cannot be matched with other programs' ids.
  std::string machineId() override;
  std::string userName() override;
  // Needs the Qt application object; without one the list is empty.
  std::vector<std::string> fontFamilies() override;

 private:
  std::string machineIdFile_;
};

}  // namespace gui
