#pragma once

#include "host/os/updater.h"

namespace gui {

// On Linux the distribution's package manager updates the program: there is
// no feed to check and nothing to install.
class DistributionUpdates final : public Updater {
 public:
  void setUp(Settings) override {}
  // Says in the log where updates come from.
  void checkWithUserInterface() override;
  void cleanUp() override {}
};

}  // namespace gui
