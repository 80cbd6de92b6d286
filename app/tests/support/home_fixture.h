#pragma once

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/src/svg_icon.h"
#include "home/home_mode_widget.h"
#include "tests/support/app_fixture.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/processor_fixture.h"
#include "theme.h"
#include "trace/tracer.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/routes.h"

namespace folivra::testing {

// Keeps every dispatched intent whole, with its data. The real dispatcher
// walks up from the context it is given, so that context must still be in
// the tree: each dispatch asks it.
class IntentRecorder : public FakeCommands {
 public:
  void dispatch(const IntentPtr& intent, ui::BuildContext* context) override {
    FakeCommands::dispatch(intent, context);
    intents.push_back(intent);
    fromMountedContext.push_back(context && context->mounted());
  }
  std::vector<IntentPtr> intents;
  std::vector<bool> fromMountedContext;
};

class StartedAppFixture : public AppFixture {
 protected:
  StartedAppFixture() {
    commands = recorder;
    startWindow();
  }
  std::shared_ptr<IntentRecorder> recorder = std::make_shared<IntentRecorder>();
};

// A started window with the processor on the fake engine, and a screen with
// a navigator for dialogs whose page the test chooses. The engine reads
// every file as unlocked, with the page count `pagesOf` gives (0 unknown).
class HomeFixture : public WithProcessor<StartedAppFixture> {
 protected:
  HomeFixture() {
    Tracer::resetForTesting();
    processorEngine.replyLater("/GetProperties", [this](const nlohmann::json& request) {
      auto found = pagesOf.find(request["url"].get<std::string>());
      return nlohmann::json{{"data", {{"encrypted", false}, {"pages", found == pagesOf.end() ? 0 : found->second}}}};
    });
  }
  ~HomeFixture() override {
    if (tester) {
      tester->pumpWidget(ui::SizedBox({}));
      settle();
    }
    window->setRootContext(nullptr);
    tester.reset();
    Tracer::resetForTesting();
  }

  void show(ui::WidgetRef page, ui::Size size = {900, 700}, bool dark = false) {
    if (!tester) tester = std::make_unique<ui::WidgetTester>(size);
    tester->pumpWidget(withAppTexts(ui::Theme({
        .data = dark ? MyThemeManager::dark() : MyThemeManager::light(),
        .child = ui::Navigator({
            .onGenerateRoute = [this, page](const ui::RouteSettings& s) -> std::shared_ptr<ui::Route> {
              return std::make_shared<ui::PageRouteBuilder>(ui::PageRouteBuilder::Args{
                  .settings = s,
                  .pageBuilder = [this, page](ui::BuildContext& c, ui::Animation<double>&) -> ui::WidgetRef {
                    root = &c;
                    return page;
                  },
              });
            },
        }),
    })));
    settle();
    window->setRootContext(root);
  }

  // Runs both loops and the frames until nothing is left to do.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      loop.runUntilIdle();
      tester->loop().runUntilIdle();
      tester->pumpAndSettle();
    }
  }

  // Settles until `done` holds: disk work runs on real threads.
  void settleUntil(const std::function<bool()>& done) {
    for (int turn = 0; turn < 100000 && !done(); ++turn) {
      settle();
      std::this_thread::yield();
    }
  }

  // The control that shows that icon.
  static ui::Finder icon(const std::string& name) {
    return ui::Finder("icon " + name, [name](const ui::Element& element) {
      auto* shown = dynamic_cast<const SVGIcon*>(&element.widget());
      return shown && shown->args.name == name;
    });
  }
  // The states of the home pages on screen, in tree order.
  std::vector<HomeModeState*> pageStates() const {
    std::vector<HomeModeState*> states;
    for (ui::Element* element : tester->elements(ui::Finder("home page", [](const ui::Element& e) {
           return dynamic_cast<const HomeModeWidget*>(&e.widget()) != nullptr;
         }))) {
      states.push_back(&dynamic_cast<HomeModeState&>(dynamic_cast<ui::StatefulElement&>(*element).state()));
    }
    return states;
  }
  static std::vector<std::string> urls(const HomeModeState& state) {
    std::vector<std::string> urls;
    for (const HomeFileItemPtr& item : state.items()) urls.push_back(item->url);
    return urls;
  }

  std::map<std::string, int> pagesOf;
  std::unique_ptr<ui::WidgetTester> tester;
  ui::BuildContext* root = nullptr;
};

}  // namespace folivra::testing
