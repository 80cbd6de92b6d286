/*
 * Runs the system facts over a fake system and a fake file system, to tell apart what the build
 * fixes, what is remembered after the first question and what is asked anew on each call.
 */
#include "host/core/system_facts.h"

#include <gtest/gtest.h>

#include <folivra/version.h>
#include <nlohmann/json.hpp>

#include "host/core/store_methods.h"
#include "host/os/fake/fake_file_system.h"
#include "host/os/fake/fake_system_info.h"

namespace gui {
namespace {

using nlohmann::json;

class SystemFactsTest : public ::testing::Test {
 protected:
  FakeSystemInfo system;
  FakeFileSystem files;
  SystemFacts facts{system, files};
};

TEST_F(SystemFactsTest, ProductFactsComeFromTheBuild) {
  EXPECT_EQ(ProductIdentifier(), "Folivra");
  EXPECT_EQ(AppVersion(), FOLIVRA_VERSION);
  // Searching backwards from position 0 is a starts-with test.
  EXPECT_EQ(std::string(FOLIVRA_PRODUCT_VERSION).rfind(AppVersion() + "+", 0), 0u);
}

TEST_F(SystemFactsTest, FontFamiliesAreSortedByByteUniqueAndHorizontal) {
  // Byte order puts capitals first, so "beta" follows "Zeta"; the empty name, the second "Alpha"
  // and "@Alpha" drop out.
  system.families = {"Beta", "Alpha", "beta", "@Alpha", "Alpha", "", "Zeta"};
  EXPECT_EQ(facts.AvailableFontFamilies(), (std::vector<std::string>{"Alpha", "Beta", "Zeta", "beta"}));
  EXPECT_EQ(GetAvailableFontFamilies(facts, json::object()),
            (json{{"families", {"Alpha", "Beta", "Zeta", "beta"}}}));
}

TEST_F(SystemFactsTest, MachineIdIsWorkedOutOnce) {
  // An empty answer is remembered too, so only a new object sees the later identifier.
  EXPECT_EQ(facts.MachineId(), "");
  system.machineIdentifier = "later";
  EXPECT_EQ(facts.MachineId(), "");

  SystemFacts another(system, files);
  EXPECT_EQ(another.MachineId(), "later");
}

TEST_F(SystemFactsTest, UserNameAndProgramPlacesAreAskedEachTime) {
  system.user = "ada";
  EXPECT_EQ(facts.UserName(), "ada");
  system.user = "";
  EXPECT_EQ(facts.UserName(), "");
  EXPECT_EQ(facts.ExecutableFolder(), "/opt/folivra");
  EXPECT_EQ(facts.EngineDataPath(), "/opt/folivra/zelk_icudtl.dat");
}

}  // namespace
}  // namespace gui
