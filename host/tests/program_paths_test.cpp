/*
 * Pins the installed layout: a data folder under the program's folder, holding the application
 * library.
 */
#include "host/core/program_paths.h"

#include <gtest/gtest.h>

namespace gui {
namespace {

TEST(ProgramPaths, ApplicationLibraryLiesInTheDataFolder) {
  EXPECT_EQ(dataFolder("/opt/folivra"), "/opt/folivra/data");
  EXPECT_EQ(applicationLibraryPath("/opt/folivra"), "/opt/folivra/data/app.so");
}

}  // namespace
}  // namespace gui
