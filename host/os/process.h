#pragma once

#include <string>
#include <vector>

namespace gui {

// Other programs, and this one's identity.
class Process {
 public:
  virtual ~Process() = default;

  // Starts arguments[0], found on the search path, with the rest as its
  // arguments as they are (no shell reads them), and does not wait for it;
  // false when it cannot be started.
  virtual bool spawnDetached(const std::vector<std::string>& arguments) = 0;
  // This process's id.
  virtual int pid() = 0;
};

}  // namespace gui
