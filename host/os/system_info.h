#pragma once

#include <string>
#include <vector>

namespace gui {

// Facts about the machine and the user that only the system can tell.
// Each gives "" (or an empty list) when the system cannot tell it.
class SystemInfo {
 public:
  virtual ~SystemInfo() = default;

  // An identifier of this machine for this application. Never the system's
  // own machine id, which other programs could match against.
  virtual std::string machineId() = 0;
  virtual std::string userName() = 0;
  // The installed font families as the system reports them, in any order.
  virtual std::vector<std::string> fontFamilies() = 0;
};

}  // namespace gui
