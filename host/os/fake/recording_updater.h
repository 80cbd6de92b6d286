#pragma once

#include "host/os/updater.h"

namespace gui {

// Checks nothing: keeps the settings and counts the calls.
class RecordingUpdater final : public Updater {
 public:
  Settings settings;
  int setUps = 0;
  int checks = 0;
  int cleanUps = 0;

  void setUp(Settings newSettings) override {
    settings = std::move(newSettings);
    ++setUps;
  }
  void checkWithUserInterface() override { ++checks; }
  void cleanUp() override { ++cleanUps; }
};

}  // namespace gui
