#pragma once

#include <string>
#include <vector>

#include "host/os/process.h"

namespace gui {

// Starts nothing: records the argument vectors it was given to start.
class RecordingProcess final : public Process {
 public:
  std::vector<std::vector<std::string>> started;
  int id = 4242;
  // False plays a program that cannot be started.
  bool startSucceeds = true;

  bool spawnDetached(const std::vector<std::string>& arguments) override {
    if (!startSucceeds) return false;
    started.push_back(arguments);
    return true;
  }
  int pid() override { return id; }
};

}  // namespace gui
