/*
 * Checks three DebugHelper actions on the app fixture: the logged banner, the thrown error and the
 * crash request sent to the host.
 */
#include "debug.h"

#include <regex>

#include <gtest/gtest.h>

#include "tests/support/app_fixture.h"

namespace folivra {
namespace {

using nlohmann::json;

class DebugHelperTest : public testing::AppFixture {};

TEST_F(DebugHelperTest, PrintsTheInternalStatesBanner) {
  DebugHelper::printInternalStates();
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(logged("***************** Internal States *****************\n"));
}

TEST_F(DebugHelperTest, ThrowsAnErrorNamedAfterTheMinute) {
  try {
    DebugHelper::throwException();
    // Reached only when nothing was thrown.
    FAIL();
  } catch (const GenericError& error) {
    std::string text = error.what();
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(Debug Exception \d{4}-\d\d-\d\d \d\d:\d\d)"))) << text;
  }
}

TEST_F(DebugHelperTest, CrashLeavesBothSidesRunning) {
  // The fake host answers this request with an "unhandled" error. It comes back as an ordinary
  // reply value and the channel stays open.
  host.markUnhandled("/Debug.Crash");
  ApplicationWindow& window = makeWindow();
  auto reply = DebugHelper::crash(window);
  loop.runUntilIdle();
  EXPECT_EQ((*reply.value())["_error"], "unhandled");
  EXPECT_EQ(host.receivedNamed("/Debug.Crash").size(), 1u);
  EXPECT_FALSE(window.channel().isClosed());
}

}  // namespace
}  // namespace folivra
