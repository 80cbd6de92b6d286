/*
 * Checks that a state bound to a tab hears the selection changes of the tab its widget holds at
 * the moment, and nothing once it is disposed. A probe widget writes what its state hears into a
 * list of the test, while the test selects tabs in a real model and swaps the widget at the root.
 */
#include "tabs/tab_bound_state.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "prefs.h"
#include "tabs/tab_model.h"
#include "tests/support/fake_workspace.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/box_widgets.h"

namespace folivra {
namespace {

using nlohmann::json;

class Probe : public TabBoundWidget {
 public:
  Probe(TabPtr tab, std::vector<std::string>* calls) : TabBoundWidget({}, std::move(tab)), calls(calls) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  // Owned by the test, and must outlive the mounted state, which writes through it.
  std::vector<std::string>* calls;
};

class ProbeState : public TabBoundState<Probe> {
 public:
  ui::WidgetRef build(ui::BuildContext&) override { return std::make_shared<ui::SizedBox>(ui::SizedBox::Args{}); }

 protected:
  void onTabSelected() override { widget().calls->push_back("selected " + tab()->title()); }
  void onTabUnselected() override { widget().calls->push_back("unselected " + tab()->title()); }
};

std::unique_ptr<ui::StateBase> Probe::createState() const { return std::make_unique<ProbeState>(); }

TEST(TabBoundStateTest, FollowsTheSelectionOfItsTab) {
  ui::WidgetTester tester;
  {
    TabModelEnvironment environment;
    environment.workspaces.withURL = [](const std::string& url, const json& state) {
      return std::make_shared<testing::FakeWorkspace>(url, state);
    };
    environment.isWindowClosing = [] { return false; };
    // Neither tab is marked, so a starts out selected and selecting b is a real change.
    json saved = json::parse(R"([{"type": "workspace", "url": "a"}, {"type": "workspace", "url": "b"}])");
    TabModel model({}, saved, std::move(environment));
    TabPtr a = model.tabs()[0];
    TabPtr b = model.tabs()[1];
    std::vector<std::string> calls;

    tester.pumpWidget(std::make_shared<Probe>(b, &calls));
    model.select(b);
    model.select(a);
    // The probe now holds a, which is selected already, so the change of tab adds no call.
    // Selecting b is then heard as the loss of a, without a second "selected b".
    tester.pumpWidget(std::make_shared<Probe>(a, &calls));
    model.select(b);
    tester.pump();
    EXPECT_EQ(calls, (std::vector<std::string>{"selected b", "unselected b", "unselected a"}));

    // Unmounts the probe while the model and the list still exist.
    tester.pumpWidget(std::make_shared<ui::SizedBox>(ui::SizedBox::Args{}));
    model.select(a);
    EXPECT_EQ(calls.size(), 3u) << "a disposed state hears nothing";
  }
  Prefs::resetForTesting();
}

}  // namespace
}  // namespace folivra
