/*
 * Checks the machine id and the font list that LinuxSystemInfo reports. The id tests write a
 * chosen text into a file in a temporary folder and have a new LinuxSystemInfo read it; the font
 * test asks the same object before and after a QGuiApplication exists.
 */
#include "host/os/linux/linux_system_info.h"

#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <fstream>

#include "temporary_folder.h"

namespace gui {
namespace {

class MachineIdTest : public ::testing::Test {
 protected:
  std::string idFrom(const std::string& content) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // machineId() reads the file.
    std::ofstream(file, std::ios::trunc) << content;
    return LinuxSystemInfo(file).machineId();
  }

  TemporaryFolder folder;
  std::string file = folder / "machine-id";
};

TEST_F(MachineIdTest, IsAnApplicationSpecificFormOfTheSystemId) {
  const std::string systemId = "3d1219c7c4c5404aaa1f6d2a48adfda4";
  const auto id = idFrom(systemId + "\n");
  ASSERT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(id, systemId);
  EXPECT_EQ(id[12], '4') << "a version 4 UUID";
  EXPECT_EQ(idFrom(systemId), id);
  EXPECT_NE(idFrom("00000000000000000000000000000001"), id);
}

TEST_F(MachineIdTest, IsEmptyWithoutAUsableSystemId) {
  // The last two are the id of the test above in capitals and cut to 31 digits.
  for (const char* content :
       {"", "\n", "not an id", "3D1219C7C4C5404AAA1F6D2A48ADFDA4", "3d1219c7c4c5404aaa1f6d2a48adfda"})
    EXPECT_EQ(idFrom(content), "") << content;
  EXPECT_EQ(LinuxSystemInfo(file + ".missing").machineId(), "");
}

TEST(LinuxSystemInfo, ListsTheInstalledFontsOnceQtRuns) {
  LinuxSystemInfo system;
  EXPECT_TRUE(system.fontFamilies().empty()) << "no font list without the Qt application";

  int argc = 1;
  char name[] = "host_tests";
  char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  EXPECT_FALSE(system.fontFamilies().empty());
}

}  // namespace
}  // namespace gui
