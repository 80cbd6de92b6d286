/*
 * Drives an IntentDispatcher over a small tree of action maps and observes it in three places:
 * runs holds what the actions did, traces the names the dispatcher passed on, and the captured log
 * its warnings. A lookup starts at the given element, or at the focus when none is given, and
 * climbs the parents to the nearest map with an entry for the intent. Editing commands such as
 * copy or undo can also turn into a text intent, which is why the text field binds other intent
 * types than the root does.
 */
#include "window_actions/intent_dispatch.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "actions/intents.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/log_capture.h"
#include "ui/foundation/virtual_event_loop.h"

namespace folivra {
namespace {

using nlohmann::json;

// A screen tree of action maps; contexts stand for its elements and are
// never looked into.
class FakeTree : public ActionLookup {
 public:
  // One level of the tree. The parent pointer is not owning, and a null parent ends the climb.
  struct Element {
    Element* parent = nullptr;
    ActionMap actions;
  };

  ui::BuildContext* primaryFocusContext() override { return contextOf(focused); }
  // Looks the intent up by its runtime type, so a map entry for a base class does not match. The
  // first entry found ends the climb even if its action is disabled; that is how an inner map
  // hides an outer one. A null context skips the loop and gives null.
  Action* nearestAction(ui::BuildContext* context, const ui::Intent& intent) override {
    for (Element* element = reinterpret_cast<Element*>(context); element; element = element->parent) {
      auto found = element->actions.find(typeid(intent));
      if (found != element->actions.end()) return found->second.get();
    }
    return nullptr;
  }
  // The pointer is cast back to Element in nearestAction and is not used as a BuildContext in
  // between. A null element stays null, which stands for nothing focused.
  static ui::BuildContext* contextOf(Element* element) { return reinterpret_cast<ui::BuildContext*>(element); }

  Element* focused = nullptr;
};

class IntentDispatchTest : public ::testing::Test {
 protected:
  IntentDispatchTest() {
    tree->focused = &textField;
    // Select all, copy and cut are bound but disabled here, so they take effect through a nearer
    // map or as a text intent. Undo is enabled, which lets the cases tell the root's undo from the
    // field's.
    root.actions = {
        bindAction<SelectAllIntent>(disabledAction()),
        bindAction<CopyIntent>(disabledAction()),
        bindAction<CutIntent>(disabledAction()),
        bindAction<UndoIntent>(record("root: undo")),
        bindAction<FindNextIntent>(notImplementedAction()),
        bindAction<PageNextIntent>(std::make_shared<WorkspaceBoundAction>(
            [this](const Intent&, Workspace&) { runs.push_back("root: next page"); }, nullptr,
            [this] { return selected; })),
    };
    documentView.actions = {bindAction<CopyIntent>(record("view: copy"))};
    fieldInView.actions = {bindAction<CopySelectionTextIntent>(record("field in view: copy"))};
    textField.actions = {
        bindAction<SelectAllTextIntent>(record("field: select all")),
        bindAction<UndoTextIntent>(record("field: undo")),
        bindAction<CopySelectionTextIntent>(std::make_shared<CallbackAction<CopySelectionTextIntent>>(
            [this](const CopySelectionTextIntent& intent) {
              runs.push_back(intent.collapseSelection ? "field: cut" : "field: copy");
            })),
    };
  }

  ActionPtr record(std::string run) {
    return std::make_shared<SimpleCallbackAction>([this, run] { runs.push_back(run); });
  }

  // Whether a line printed since line `from` holds `text`.
  bool warned(std::string_view text, std::size_t from = 0) const {
    // The starting index must not exceed the number of lines captured so far. The log keeps
    // growing during a test, so a caller that wants just the latest warnings passes the size it
    // noted beforehand.
    return std::any_of(log.lines().begin() + static_cast<std::ptrdiff_t>(from), log.lines().end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }

  ui::VirtualEventLoop loop;
  testing::LogCapture log;
  std::shared_ptr<FakeTree> tree = std::make_shared<FakeTree>();
  FakeTree::Element root;
  FakeTree::Element documentView{&root, {}};
  FakeTree::Element textField{&root, {}};
  FakeTree::Element titleBarButton{&root, {}};
  FakeTree::Element fieldInView{&documentView, {}};
  std::vector<std::string> runs;
  std::vector<std::string> traces;
  Workspace* selected = nullptr;
  // Declared last because its initializer copies the tree pointer, which must be set by then, and
  // because its callback writes to traces.
  IntentDispatcher dispatcher{tree, [this](const std::string& name) { traces.push_back(name); }};
};

TEST_F(IntentDispatchTest, TheNearestMapDecidesAndEditingCommandsFallBackToTheTextField) {
  // One dispatch with its expected effect. An empty runs list alone is ambiguous: find next is
  // consumed without a warning, while print finds no action and is reported, so unhandled tells
  // the two apart.
  struct Case {
    const char* name;
    IntentPtr intent;
    FakeTree::Element* start;    // null: from the focus
    FakeTree::Element* focused;
    std::vector<std::string> runs;
    bool unhandled;
  } cases[] = {
      {"select all in a focused field", std::make_shared<SelectAllIntent>(), nullptr, &textField, {"field: select all"}, false},
      {"copy in the focused document view", std::make_shared<CopyIntent>(), nullptr, &documentView, {"view: copy"}, false},
      {"copy from a title-bar button", std::make_shared<CopyIntent>(), &titleBarButton, &textField, {}, true},
      {"cut in a focused field", std::make_shared<CutIntent>(), nullptr, &textField, {"field: cut"}, false},
      // From the focus the editing commands take their keys' route: a field's
      // own step comes before the maps above it; started elsewhere, the nearest
      // map decides.
      {"undo in a focused field", std::make_shared<UndoIntent>(), nullptr, &textField, {"field: undo"}, false},
      {"copy in a field inside the document view", std::make_shared<CopyIntent>(), nullptr, &fieldInView,
       {"field in view: copy"}, false},
      {"undo in the focused document view", std::make_shared<UndoIntent>(), nullptr, &documentView, {"root: undo"},
       false},
      {"undo from a title-bar button", std::make_shared<UndoIntent>(), &titleBarButton, &textField, {"root: undo"},
       false},
      {"find next is consumed", std::make_shared<FindNextIntent>(), nullptr, &textField, {}, false},
      {"nothing focused", std::make_shared<UndoIntent>(), nullptr, nullptr, {}, true},
      {"no action anywhere", std::make_shared<PrintIntent>(), nullptr, &documentView, {}, true},
      {"document command without a document", std::make_shared<PageNextIntent>(), nullptr, &documentView, {}, true},
  };
  for (const Case& c : cases) {
    runs.clear();
    // Earlier cases leave their warnings in the log; noting its size here keeps them from counting
    // for this case.
    std::size_t before = log.lines().size();
    tree->focused = c.focused;
    dispatcher.dispatch(c.intent, c.start ? FakeTree::contextOf(c.start) : nullptr);
    EXPECT_EQ(runs, c.runs) << c.name;
    EXPECT_EQ(warned(" is not handled! ( action: null / null", before), c.unhandled) << c.name;
  }
}

TEST_F(IntentDispatchTest, ADisabledActionHidesTheMapsAboveIt) {
  // The dialog sits between the field and the root, whose undo is enabled. Its disabled entry is
  // met first, so findAction gives null instead of climbing on to the root.
  FakeTree::Element dialog{&root, {bindAction<UndoIntent>(disabledAction())}};
  FakeTree::Element field{&dialog, {bindAction<UndoTextIntent>(record("field: undo"))}};
  EXPECT_EQ(dispatcher.findAction(UndoIntent(), FakeTree::contextOf(&field)), nullptr);

  // The same start still reaches the field's own undo, because the dispatcher turns the command
  // into UndoTextIntent and looks again. The trace then names the text intent that ran, not the
  // command it came from.
  dispatcher.dispatch(std::make_shared<UndoIntent>(), FakeTree::contextOf(&field));
  EXPECT_EQ(runs, std::vector<std::string>{"field: undo"});
  EXPECT_TRUE(warned("UndoIntent --> UndoTextIntent"));
  EXPECT_EQ(traces, std::vector<std::string>{"undo_text_intent"});
}

TEST_F(IntentDispatchTest, DocumentCommandsRunOnlyOnALoadedDocumentOutsideThePageOrganizer) {
  testing::FakeWorkspace workspace("a.pdf");
  tree->focused = &documentView;
  PageNextIntent next;
  EXPECT_FALSE(dispatcher.hasEnabledAction(next)) << "no document selected";

  // Selecting a workspace is not enough: the command stays disabled until ensureLoaded has
  // finished on the loop.
  selected = &workspace;
  EXPECT_FALSE(dispatcher.hasEnabledAction(next)) << "still loading";
  ui::unawaited(workspace.ensureLoaded());
  loop.runUntilIdle();
  EXPECT_TRUE(dispatcher.hasEnabledAction(next));

  // The enabled state is worked out anew at each query, so switching page editing on and off, or
  // changing the load result, shows at once without another dispatch or selection.
  workspace.editingPages.setValue(true);
  EXPECT_FALSE(dispatcher.hasEnabledAction(next));
  workspace.editingPages.setValue(false);
  workspace.loadSucceeds = false;
  EXPECT_FALSE(dispatcher.hasEnabledAction(next));

  workspace.loadSucceeds = true;
  dispatcher.dispatch(std::make_shared<PageNextIntent>(), nullptr);
  EXPECT_EQ(runs, std::vector<std::string>{"root: next page"});

  // The second argument is a further condition on the workspace. This one is loaded and selected,
  // but its url is a.pdf, so the condition gives false and the action is disabled.
  WorkspaceBoundAction refusing([](const Intent&, Workspace&) {}, [](Workspace& each) { return each.url() != "a.pdf"; },
                                [&] { return selected; });
  EXPECT_FALSE(refusing.isEnabled(next));
}

TEST_F(IntentDispatchTest, TracesTheDispatchedIntentInSnakeCase) {
  root.actions.emplace(bindAction<DocumentOpenIntent>(record("root: open")));
  // The source follows the name in the trace and is lower-cased too: Native becomes native.
  dispatcher.dispatch(std::make_shared<DocumentOpenIntent>(std::vector<std::string>{"a.pdf"}, "Native"), nullptr);
  EXPECT_EQ(traces, std::vector<std::string>{"document_open_intent ( native )"});

  // Digits do not start a new word, so Zoom100 stays together, and neither does a capital that
  // follows another capital: PDFOpen becomes pdfopen.
  EXPECT_EQ(snakeCase("ViewZoom100Intent"), "view_zoom100_intent");
  EXPECT_EQ(snakeCase("PDFOpen"), "pdfopen");
  EXPECT_EQ(snakeCase(""), "");
}

}  // namespace
}  // namespace folivra
