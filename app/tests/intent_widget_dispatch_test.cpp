// Application intents dispatched through the toolkit's Actions widgets and
// the primary focus of the running tree.

#include <gtest/gtest.h>

#include "actions/intents.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/focus_scope.h"
#include "window_actions/widget_action_lookup.h"

namespace folivra {
namespace {

TEST(IntentWidgetDispatchTest, AppIntentsReachTheActionsAroundTheFocusedElement) {
  ui::FocusNode field({.debugLabel = "field"});  // outlives the tree that shows it
  ui::WidgetTester tester;
  std::vector<std::string> runs;
  auto record = [&](std::string run) {
    return std::make_shared<SimpleCallbackAction>([&runs, run] { runs.push_back(run); });
  };
  IntentDispatcher dispatcher(std::make_shared<WidgetActionLookup>());

  EXPECT_FALSE(dispatcher.hasEnabledAction(UndoIntent())) << "nothing focused";
  dispatcher.dispatch(std::make_shared<UndoIntent>(), nullptr);
  EXPECT_TRUE(runs.empty());

  tester.pumpWidget(ui::Actions({
      .actions = {bindAction<UndoIntent>(record("window: undo")), bindAction<CopyIntent>(disabledAction()),
                  bindAction<PrintIntent>(record("window: print"))},
      .child = ui::Actions({
          .actions = {bindAction<PrintIntent>(disabledAction()),
                      onIntent<CopySelectionTextIntent>([&](const CopySelectionTextIntent& intent) {
                        runs.push_back(intent.collapseSelection ? "field: cut" : "field: copy");
                      })},
          .child = ui::Focus({.focusNode = &field, .autofocus = true, .child = ui::SizedBox::shrink()}),
      }),
  }));
  ASSERT_TRUE(field.hasPrimaryFocus());

  EXPECT_TRUE(dispatcher.hasEnabledAction(UndoIntent()));
  dispatcher.dispatch(std::make_shared<UndoIntent>(), nullptr);
  // The window's copy is disabled: copy becomes the field's text intent.
  dispatcher.dispatch(std::make_shared<CopyIntent>(), nullptr);
  // The field's disabled print hides the window's.
  EXPECT_FALSE(dispatcher.hasEnabledAction(PrintIntent()));
  dispatcher.dispatch(std::make_shared<PrintIntent>(), nullptr);
  EXPECT_EQ(runs, (std::vector<std::string>{"window: undo", "field: copy"}));
}

}  // namespace
}  // namespace folivra
