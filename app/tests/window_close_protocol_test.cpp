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
  // The window with one document tab per URL, the first one selected.
  ApplicationWindow& startWithDocument(std::vector<std::string> urls = {"/docs/a.pdf"}) {
    json tabs = json::array();
    for (const std::string& url : urls) tabs.push_back(json{{"type", "workspace"}, {"url", url}});
    tabs[0]["selected"] = true;
    host.reply("/Window.FlutterInit", json{{"tabs", tabs}});
    TabModelEnvironment environment;
    environment.workspaces.withURL = [this](const std::string& url, const json& state) {
      documents.push_back(std::make_shared<FakeWorkspace>(url, state));
      document = documents.front();
      return documents.back();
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

  TabModel& tabModel() { return dynamic_cast<TabModel&>(*window->tabModel()); }

  std::vector<std::shared_ptr<FakeWorkspace>> documents;
  std::shared_ptr<FakeWorkspace> document;  // the first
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

// The close-tab key pressed while the window's save prompt is open asks
// nothing more; when the next document keeps the window open, the screens
// catch up with the tab that is now selected.
TEST_F(WindowCloseProtocolTest, ACloseRequestDuringTheWindowsPromptAsksOnceAndACancelShowsTheSelectedTab) {
  ApplicationWindow& window = startWithDocument({"/docs/a.pdf", "/docs/b.pdf"});
  FakeWorkspace& a = *documents[0];
  FakeWorkspace& b = *documents[1];
  a.closeAnswer = FakeWorkspace::CloseAnswer::pending;
  b.closeAnswer = FakeWorkspace::CloseAnswer::refuse;
  int notices = 0;
  (void)tabModel().addListener([&] { ++notices; });

  askToClose();
  ui::Future<bool> closeKey = tabModel().closeSelectedTab();
  askToClose();
  EXPECT_EQ(a.shouldCloseCount, 1);
  a.pendingAnswer.complete(TabCloseDisposition::discardChanges);
  loop.runUntilIdle();

  EXPECT_TRUE(closeKey.isCompleted() && closeKey.value());
  EXPECT_EQ(a.dispositions, std::vector<TabCloseDisposition>{TabCloseDisposition::discardChanges});
  EXPECT_EQ(b.shouldCloseCount, 1);
  EXPECT_EQ(window.state(), WindowState::inited);
  EXPECT_TRUE(host.receivedNamed("/Window.SaveAndHide").empty());
  EXPECT_TRUE(b.selected());
  EXPECT_EQ(b.loads, 1) << "the tab selected while the window was closing starts loading now";
  EXPECT_GE(notices, 1) << "the screens hear of the closed tab and the new selection";
}

}  // namespace
}  // namespace folivra
