/*
 * Runs closeAllWindows with the outcome of closing the tabs set beforehand and checks the messages
 * the host receives. A saved outcome leads to hiding the window and then ending the application; a
 * user's cancel is reported to the host and leaves the window in its inited state.
 */
#include "window_actions/close_all_windows.h"

#include <gtest/gtest.h>

#include "tests/support/app_fixture.h"

namespace folivra::testing {
namespace {

class CloseAllWindowsTest : public AppFixture {
 protected:
  // Keeps the messages in their order of arrival and drops other names, so a test can compare the
  // whole sequence without depending on unrelated traffic.
  std::vector<std::string> sentNames() const {
    std::vector<std::string> names;
    for (const nlohmann::json& message : host.received()) {
      std::string name = message.value("_name", "");
      if (name == "/Window.SaveAndHide" || name == "/Application.Terminate" ||
          name == "/Window.FlutterDidCancelClosing") {
        names.push_back(name);
      }
    }
    return names;
  }
};

TEST_F(CloseAllWindowsTest, EndsTheApplicationOnlyAfterEveryTabClosed) {
  startWindow();
  tabModel->closeAllOutcome = CloseAllOutcome::saved;
  ui::unawaited(closeAllWindows());
  loop.runUntilIdle();
  EXPECT_EQ(tabModel->closeAllCount, 1);
  EXPECT_EQ(sentNames(), (std::vector<std::string>{"/Window.SaveAndHide", "/Application.Terminate"}));
}

TEST_F(CloseAllWindowsTest, ARefusedDocumentKeepsTheApplicationRunning) {
  startWindow();
  tabModel->closeAllOutcome = CloseAllOutcome::userCancels;
  ui::unawaited(closeAllWindows());
  loop.runUntilIdle();
  EXPECT_EQ(sentNames(), (std::vector<std::string>{"/Window.FlutterDidCancelClosing"}));
  EXPECT_EQ(window->state(), WindowState::inited);
}

}  // namespace
}  // namespace folivra::testing
