/*
 * Checks how a product version is split at its plus sign into a version and a build number, either
 * of which may be empty, and that the running build's identity names the product and has a build
 * number.
 */
#include "base/src/package_identity.h"

#include <gtest/gtest.h>

namespace folivra {
namespace {

TEST(PackageIdentity, SplitsVersionAndBuildNumber) {
  struct Case { const char* productVersion; const char* version; const char* build; };
  for (auto c : {Case{"1.2.3+45", "1.2.3", "45"}, Case{"1.2.3", "1.2.3", ""}, Case{"+7", "", "7"}}) {
    PackageIdentity id{"Folivra", "Folivra", c.productVersion};
    EXPECT_EQ(id.version(), c.version) << c.productVersion;
    EXPECT_EQ(id.buildNumber(), c.build) << c.productVersion;
  }
}

TEST(PackageIdentity, CurrentNamesTheProduct) {
  auto id = PackageIdentity::current();
  EXPECT_EQ(id.productName, "Folivra");
  EXPECT_FALSE(id.buildNumber().empty());
}

}  // namespace
}  // namespace folivra
