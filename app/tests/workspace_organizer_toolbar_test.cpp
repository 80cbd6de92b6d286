/*
 * Drives the organizer toolbar on its own in a widget tester, with three notifiers standing in for
 * the organizer's state and an action map in place of its commands. The fixture builds the tree
 * once per show(); afterwards a test changes a notifier, pumps, and reads the buttons back by
 * label. Pressing a button raises an intent that an ancestor action turns into a string in
 * `raised`. The tests cover which buttons are enabled, which intent each one raises, and how the
 * bar behaves when it is too narrow.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actions/intents.h"
#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "test_paths.h"
#include "tests/support/app_texts_scope.h"
#include "theme.h"
#include "ui/material/progress_indicator.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/basic.h"
#include "workspace/organizer/organizer_intents.h"
#include "workspace/organizer/organizer_toolbar.h"

namespace folivra {
namespace {

// In the order of the expected lists: enabled() collects along it, and the command test presses
// along it, so a reordering here has to be matched in both.
const std::vector<std::string> kLabels = {"Add Page", "Append File", "Copy",   "Paste", "Rotate",
                                          "Extract",  "Remove",      "Cancel", "Done"};

// A toolbar over an action map that records the intents it raises.
class OrganizerToolbarTest : public ::testing::Test {
 protected:
  OrganizerToolbarTest() { SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data"); }

  // The toolbar gets pointers to the fixture's notifiers, so values set before or after this call
  // both reach it. The actions sit above it because intents are looked up among ancestors.
  void show(double width = 1200) {
    tester = std::make_unique<ui::WidgetTester>(ui::Size{width, 200});
    tester->pumpWidget(ui::Theme({
        .data = MyThemeManager::light(),
        .child = testing::withAppTexts(ui::Actions({
            .actions = {record<PEAddPageIntent>(), record<PEAppendFileIntent>(), record<CopyIntent>(),
                        record<PasteIntent>(), record<PERotateIntent>(), record<PEExtractIntent>(),
                        record<DeleteIntent>(), record<ui::DismissIntent>(), record<PEDoneIntent>()},
            .child = ui::Align({.alignment = ui::Alignment::topLeft(),
                                .child = ui::SizedBox({.width = width,
                                                       .child = OrganizerToolbar({.hasSelection = &hasSelection,
                                                                                  .canPaste = &canPaste,
                                                                                  .busy = &busy})})}),
        })),
    }));
    tester->pump();
  }
  template <class I>
  std::pair<const std::type_index, std::shared_ptr<ui::Action>> record() {
    return ui::onIntent<I>([this](const I& intent) { raised.push_back(intent.toString()); });
  }

  // Null when no button carries the label. The result points into the current widget tree, so look
  // it up again after a pump.
  const MyButton* button(const std::string& label) const {
    for (ui::Element* e : tester->elements(ui::find::byType<MyButton>())) {
      const auto& shown = dynamic_cast<const MyButton&>(e->widget());
      if (shown.args.label == label) return &shown;
    }
    return nullptr;
  }
  // The labels of the enabled buttons, in the bar's order.
  std::vector<std::string> enabled() const {
    std::vector<std::string> labels;
    for (const std::string& label : kLabels) {
      // A button that is absent and one without a handler are both left out, so this list alone
      // can't tell them apart.
      if (const MyButton* shown = button(label); shown && shown->args.onPressed) labels.push_back(label);
    }
    return labels;
  }

  // Declared before the tester: members are destroyed in reverse order, so the tree goes while the
  // notifiers and `raised` it refers to still exist.
  ui::ValueNotifier<bool> hasSelection{false};
  ui::ValueNotifier<bool> canPaste{false};
  ui::ValueNotifier<bool> busy{false};
  std::vector<std::string> raised;
  std::unique_ptr<ui::WidgetTester> tester;
};

TEST_F(OrganizerToolbarTest, ButtonsFollowTheOrganizersState) {
  struct Case {
    bool selection, paste, busy;
    std::vector<std::string> enabled;
  };
  // A selection alone adds Copy, Rotate, Extract and Remove, while Paste depends on canPaste only.
  // The last case has both set and still expects nothing, since busy overrides them.
  const Case cases[] = {
      {false, false, false, {"Add Page", "Append File", "Cancel", "Done"}},
      {true, false, false, {"Add Page", "Append File", "Copy", "Rotate", "Extract", "Remove", "Cancel", "Done"}},
      {false, true, false, {"Add Page", "Append File", "Paste", "Cancel", "Done"}},
      {true, true, true, {}},
  };
  show();
  for (const Case& c : cases) {
    hasSelection.setValue(c.selection);
    canPaste.setValue(c.paste);
    busy.setValue(c.busy);
    tester->pump();
    EXPECT_EQ(enabled(), c.enabled) << c.selection << c.paste << c.busy;
    // The empty list expected while busy would also fit a merely disabled Done, hence the separate
    // check that it is gone.
    EXPECT_EQ(button("Done") == nullptr, c.busy) << "a spinner stands in for Done while busy";
    EXPECT_EQ(tester->any(ui::find::byType<ui::CircularProgressIndicator>()), c.busy);
  }
}

TEST_F(OrganizerToolbarTest, EachButtonRaisesItsCommandFromTheBar) {
  // Both are needed for all nine buttons to have a handler, as the loop calls each one unchecked.
  hasSelection.setValue(true);
  canPaste.setValue(true);
  show();
  for (const std::string& label : kLabels) button(label)->args.onPressed();
  EXPECT_EQ(raised, (std::vector<std::string>{"PEAddPageIntent", "PEAppendFileIntent", "CopyIntent", "PasteIntent",
                                              "PERotateIntent", "PEExtractIntent", "DeleteIntent", "DismissIntent",
                                              "PEDoneIntent"}));
}

TEST_F(OrganizerToolbarTest, ANarrowBarScrollsItsMainButtonsAndKeepsCancelAndDone) {
  const double width = 400;
  show(width);
  for (const char* label : {"Cancel", "Done"}) {
    ui::Rect shown = tester->getRect(ui::find::byWidgetPredicate([label](const ui::Widget& w) {
      auto* b = dynamic_cast<const MyButton*>(&w);
      return b && b->args.label == label;
    }));
    EXPECT_LE(shown.right, width) << label;
    EXPECT_GE(shown.left, 0) << label;
  }
  // Nothing is selected here, so Remove is disabled, but it is still laid out and can be measured.
  ui::Finder remove = ui::find::byWidgetPredicate([](const ui::Widget& w) {
    auto* b = dynamic_cast<const MyButton*>(&w);
    return b && b->args.label == "Remove";
  });
  const double before = tester->getRect(remove).left;
  EXPECT_GT(tester->getRect(remove).right, tester->getRect(ui::find::text("Cancel")).left)
      << "out of sight under the trailing buttons' side";
  // The scroll is aimed at Add Page, at the visible start of the row; settling lets the movement
  // finish before Remove is measured again.
  tester->scroll(ui::find::text("Add Page"), {600, 0});
  tester->pumpAndSettle();
  EXPECT_LT(tester->getRect(remove).left, before) << "the main buttons scroll";
}

}  // namespace
}  // namespace folivra
