// The window manager's close request on the window with its real tab model:
// a changed document is asked about first, and the window closes only when
// every tab agrees, keeping the tabs for the next start.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tabs/tab_model.h"
#include "tests/support/app_fixture.h"
#include "tests/support/fake_workspace.h"

namespace folivra {
namespace {

using nlohmann::json;
using testing::FakeWorkspace;

class WindowCloseProtocolTest : public testing::AppFixture {
 protected:
  ApplicationWindow& startWithDocument() {
    host.reply("/Window.FlutterInit",
               json{{"tabs", json::array({json{{"type", "workspace"}, {"url", "/docs/a.pdf"}, {"selected", true}}})}});
    TabModelEnvironment environment;
    environment.workspaces.withURL = [this](const std::string& url, const json& state) {
      document = std::make_shared<FakeWorkspace>(url, state);
      return document;
    };
    environment.addRecentDocument = [](const std::string&) {};
    WindowParts parts;
    parts.makeTabModel = TabModel::factory(std::move(environment));
    window = std::make_unique<ApplicationWindow>(messengers.application(), std::move(parts));
    ui::unawaited(window->init());
    loop.runUntilIdle();
    return *window;
  }

  void askToClose() {
    host.send(json{{"_name", "/Window.OnShouldClose"}});
    loop.runUntilIdle();
  }

  std::shared_ptr<FakeWorkspace> document;
};

TEST_F(WindowCloseProtocolTest, AChangedDocumentIsAskedAboutBeforeTheWindowCloses) {
  ApplicationWindow& window = startWithDocument();
  ASSERT_TRUE(document);

  document->closeAnswer = FakeWorkspace::CloseAnswer::refuse;
  askToClose();
  EXPECT_EQ(document->shouldCloseCount, 1);
  EXPECT_EQ(window.state(), WindowState::inited);
  EXPECT_EQ(host.receivedNamed("/Window.FlutterDidCancelClosing").size(), 1u);
  EXPECT_TRUE(host.receivedNamed("/Window.SaveAndHide").empty());

  document->closeAnswer = FakeWorkspace::CloseAnswer::discard;
  askToClose();
  EXPECT_EQ(document->shouldCloseCount, 2);
  EXPECT_EQ(document->dispositions, std::vector<TabCloseDisposition>{TabCloseDisposition::discardChanges});
  auto saved = host.receivedNamed("/Window.SaveAndHide");
  ASSERT_EQ(saved.size(), 1u);
  const json& tabs = saved[0]["state"]["tabs"];
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(tabs[0]["url"], "/docs/a.pdf") << "the tab comes back at the next start";
  EXPECT_GE(window.state(), WindowState::closed);
}

}  // namespace
}  // namespace folivra
