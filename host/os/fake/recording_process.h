#pragma once

#include <string>
#include <vector>

#include "host/os/process.h"

namespace gui {

// Starts nothing: records the argument vectors it was given.
class RecordingProcess final : public Process {
 public:
  std::vector<std::vector<std::string>> started;
  int id = 4242;

  bool spawnDetached(const std::vector<std::string>& arguments) override {
    started.push_back(arguments);
    return true;
  }
  int pid() override { return id; }
};

}  // namespace gui
