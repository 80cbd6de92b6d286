#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/src/svg_icon.h"
#include "home/home_tab.h"
#include "prefs.h"
#include "review_prompt.h"
#include "search_history.h"
#include "system.h"
#include "tabs/tab_model.h"
#include "test_paths.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/log_capture.h"
#include "tests/support/window_on_screen.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/box_widgets.h"
#include "window.h"

namespace folivra::testing {

// The root screen of a window whose tab model holds document tabs without
// documents (named by their URL) and Home tabs, with the application's
// real commands, over a fake host; 1,000 px wide.
class TitleBandFixture : public ::testing::Test {
 protected:
  TitleBandFixture() {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    tester.setSurfaceSize({1000, 600});
  }

  ~TitleBandFixture() override {
    tester.pumpWidget(std::make_shared<ui::SizedBox>(ui::SizedBox::Args{}));
    SearchHistoryManager::resetForTesting();
    Prefs::resetForTesting();
    window.reset();
    tester.loop().runUntilIdle();
    Prefs::resetForTesting();
    System::resetForTesting();
    ReviewPrompter::resetForTesting();
  }

  // `savedTabs` as the host restores them; `prefs` the stored preferences.
  void start(nlohmann::json savedTabs, nlohmann::json prefs = nlohmann::json::object(),
             std::shared_ptr<TabTracer> tracer = nullptr) {
    TabModelEnvironment environment;
    environment.workspaces.withURL = [](const std::string& url, const nlohmann::json& state) -> WorkspacePtr {
      return std::make_shared<FakeWorkspace>(url, state);
    };
    environment.tracer = std::move(tracer);
    window = showStartedWindow(tester, messengers, host, tabModelParts(std::move(environment)),
                               {{"tabs", std::move(savedTabs)}, {"prefs", std::move(prefs)}});
    settle();
  }

  // Document tabs named by these URLs, the first selected.
  static nlohmann::json documents(const std::vector<std::string>& urls) {
    nlohmann::json tabs = nlohmann::json::array();
    for (const std::string& url : urls) {
      tabs.push_back({{"type", "workspace"}, {"url", url}, {"selected", tabs.empty()}});
    }
    return tabs;
  }

  void settle() {
    tester.loop().runUntilIdle();
    tester.pumpAndSettle();
  }

  TabModel& tabs() { return dynamic_cast<TabModel&>(*window->tabModel()); }
  TabPtr tab(int index) { return tabs().tabs().at(index); }

  ui::WidgetTester tester;
  LogCapture log;
  ui::MessengerPair messengers;
  FakeHost host{messengers.host()};
  std::unique_ptr<ApplicationWindow> window;
};

}  // namespace folivra::testing
