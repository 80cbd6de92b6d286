/*
 * Answers a request to check for updates with one line on stderr.
 */
#include "host/os/linux/distribution_updates.h"

#include <cstdio>

namespace gui {

void DistributionUpdates::checkWithUserInterface() {
  std::fprintf(stderr, "Folivra: updates come from the system's package manager\n");
}

}  // namespace gui
