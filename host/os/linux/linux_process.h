#pragma once

#include "host/os/process.h"

namespace gui {

// Programs started through Qt, detached (the desktop's init process reaps them).
class LinuxProcess final : public Process {
 public:
  bool spawnDetached(const std::vector<std::string>& arguments) override;
  int pid() override;
};

}  // namespace gui
