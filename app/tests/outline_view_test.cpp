/*
 * Checks that an outline controller keeps its node tree, its flat list of rows and the undo
 * history in step through edits, drags, renames, clipboard use and animated changes.
 * OutlineViewTest builds a controller over a fake source with make() and may mount it with show().
 * Without a screen an edit reaches the rows at once; a shown view measures and animates first, so
 * settle() comes before the rows are read. TreeStageTest drives the row theatre alone, with ints
 * as items, and reads the rectangles its stage animates between. Both fixtures hand raw controller
 * pointers to the widgets, so the screen is emptied before a shown controller is replaced or
 * destroyed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app.h"
#include "controls/container_views/outline_view.h"
#include "test_paths.h"
#include "theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/editable_text.h"
#include "ui/widgets/overlay.h"
#include "ui/widgets/text.h"
#include "ui/widgets/text_field.h"

namespace folivra {
namespace {

using namespace std::chrono_literals;
using ui::Rect;
using Nodes = std::vector<UIOutlineNodePtr>;

Rect ltwh(double l, double t, double w, double h) { return Rect::fromLTWH(l, t, w, h); }

// Builds an item without a destination. Children are taken by value and moved in, so nested calls
// can spell out a whole tree in one expression.
OutlineItem item(std::string title, std::vector<OutlineItem> children = {}) {
  return OutlineItem{std::move(title), std::nullopt, std::move(children)};
}

// Stands in for the document's outline manager: items as the manager makes
// them, and a record of every report.
struct FakeOutlineSource : OutlineViewSource {
  OutlineItem rootItem{"<ROOT>", std::nullopt, {}};
  // Counts reports so that a test can tell an edit from mere construction: opening a view must
  // leave it at 0, a create must raise it.
  int reports = 0;
  std::shared_ptr<const OutlineViewNode> reported;

  const OutlineItem& root() const override { return rootItem; }
  // A source item wins over the title and the destination: it is cloned and the other two are
  // ignored. Without a source, a missing title becomes "Untitled", the text the create tests look
  // for.
  OutlineItem createNode(const OutlineViewNode*, std::optional<std::string> title, const OutlineItem* source,
                         std::optional<Destination> destination) override {
    if (source) return source->clone();
    return OutlineItem{title.value_or("Untitled"), std::move(destination), {}};
  }
  void onOutlineViewDirty(std::shared_ptr<const OutlineViewNode> root) override {
    ++reports;
    reported = std::move(root);
  }
  // Its pages never move.
  std::vector<std::int64_t> pageIds() const override { return {}; }
  void followPages(OutlineItem&, const std::vector<std::int64_t>&) const override {}
};

// Shared by the outline rows and the stage tests, whose expected rectangles are multiples of it:
// row 0 starts at 0, row 1 at 30, row 2 at 60.
constexpr double kRowHeight = 30;

// Fixture for the controller tests. Its helpers read the same outline from two sides: tree() and
// exposedRows() walk the nodes, rows() reads the theatre's list, and a test that compares them
// catches one side changing without the other.
class OutlineViewTest : public ::testing::Test {
 protected:
  ui::WidgetTester tester{{300, 400}};
  UndoManager undo{[] { return true; }, [] {}, [] {}};
  // The fake system clipboard. nullopt stands for an empty one, and a test may write here directly
  // to act as another application that has copied text.
  std::optional<std::string> systemText;
  UIClipboard clipboard{[this] { return systemText; }, [this](const std::string& text) { systemText = text; }};
  // Not owned: it points into the source held by the current controller and dangles once that
  // controller is gone, so make() sets both together.
  FakeOutlineSource* source = nullptr;
  // Declared after the undo manager and the clipboard it refers to, so that it is destroyed before
  // them.
  std::unique_ptr<UIOutlineViewController> outline;
  std::vector<std::string> ownerSelections;
  ui::FocusNode elsewhere{ui::FocusNode::Args{.debugLabel = "Elsewhere"}};

  // The screen goes before the controller and the focus nodes it shows.
  ~OutlineViewTest() override { tester.pumpWidget(ui::SizedBox::shrink()); }

  // Replaces the controller and its source but keeps the undo manager and the clipboard, so their
  // contents carry over from one case of a loop to the next unless the test resets them. The
  // source pointer is read before ownership moves to the controller. If the previous controller is
  // still on screen, empty the screen first.
  UIOutlineViewController& make(std::vector<OutlineItem> items) {
    auto made = std::make_unique<FakeOutlineSource>();
    made->rootItem.children = std::move(items);
    source = made.get();
    outline = std::make_unique<UIOutlineViewController>(std::move(made), nullptr, nullptr, undo, clipboard);
    outline->onWillSelect = [this](const UIOutlineNodePtr& node, UISelectionChangedCause) {
      ownerSelections.push_back(node ? node->data().title : "null");
    };
    return *outline;
  }

  // The rows under a theme and an overlay; each row shows its indent, its
  // title or the rename field.
  void show(const ui::ThemeData& theme = MyThemeManager::light()) {
    // Copied into the row builder by value, because the builder runs on later frames, long after
    // this function has returned.
    UIOutlineViewController* controller = outline.get();
    auto rows = UIOutlineView({
        .controller = controller,
        .itemBuilder =
            [controller](ui::BuildContext& context, const UIOutlineNodePtr& node, bool isEditing) -> ui::WidgetRef {
              ui::WidgetRef title = isEditing ? controller->buildEditor(context)
                                              : ui::WidgetRef(ui::Text(node->data().title));
              return ui::SizedBox({
                  .height = kRowHeight,
                  .child = ui::Padding({.padding = ui::EdgeInsets{.left = controller->getItemIndent(node)},
                                        .child = ui::Align({.alignment = ui::Alignment::centerLeft(), .child = title})}),
              });
            },
    });
    auto entry = ui::OverlayEntry::create({.builder = [rows](ui::BuildContext&) { return rows; }});
    tester
        .pumpWidget(
            ui::Theme(
                {
                    .data = theme,
                    .child =
                        ui::Actions({.actions = rootScreenActions(),
                                     .child = ui::Column({.children =
                                                              {
                                                                  ui::Focus({.focusNode = &elsewhere,
                                                                             .debugLabel = "Elsewhere",
                                                                             .child = ui::SizedBox({.height =
                                                                                                        10})}),
                                                                  ui::Expanded(
                                                                      {.child = ui::Overlay({.initialEntries = {entry}})}),
                                                              }})}),
                }));
    tester.pump();
  }
  // Runs a row change to its end. The first frames let the stage lay out and measure, the 300 ms
  // step carries the animation past its end, and the remaining frames and the loop finish the work
  // that waited for it, such as a pending undo step.
  void settle() {
    for (int i = 0; i < 6; ++i) tester.pump();
    tester.pump(300ms);
    tester.pump();
    tester.loop().runUntilIdle();
    tester.pump();
  }

  // Finds the first node with this title, or null. With duplicate titles the later ones can't be
  // reached this way, and a detached node isn't found at all, so tests keep a pointer to a node
  // they are about to delete or rename.
  UIOutlineNodePtr node(const std::string& title) {
    for (const UIOutlineNodePtr& n : outline->root()->descendants()) {
      if (n->data().title == title) return n;
    }
    return nullptr;
  }
  // The titles of the rows, in order.
  std::string rows() {
    // Reads the theatre's own list and not the node tree, so it shows what the view would display
    // even if the two had drifted apart.
    std::string text;
    for (const UIOutlineNodePtr& n : outline->theatreController().items()) text += (text.empty() ? "" : ",") + n->data().title;
    return text;
  }
  // The node tree: titles, "+" for an expanded node, children in brackets.
  static std::string treeOf(const UIOutlineNode& n) {
    // The node passed in is not printed itself, just what lies below it. Children appear whether
    // or not their parent is expanded: "A[A1],B" is a collapsed A with a hidden child, "A+[A1],B"
    // the same tree with A open.
    std::string text;
    for (const UIOutlineNodePtr& child : n.children()) {
      text += (text.empty() ? "" : ",") + child->data().title + (child->expanded() ? "+" : "");
      if (!child->children().empty()) text += "[" + treeOf(*child) + "]";
    }
    return text;
  }
  std::string tree() { return treeOf(*outline->root()); }
  // The rows are exactly the exposed nodes, in pre-order.
  std::string exposedRows() {
    std::string text;
    // A std::function, so that the lambda can call itself. Every level appends to the same text,
    // which lets the one emptiness check place the commas correctly across levels.
    std::function<void(const UIOutlineNode&)> walk = [&](const UIOutlineNode& n) {
      for (const UIOutlineNodePtr& child : n.children()) {
        text += (text.empty() ? "" : ",") + child->data().title;
        if (child->expanded()) walk(*child);
      }
    };
    walk(*outline->root());
    return text;
  }
  // Starts the undo and runs the loop until nothing is due, without pumping a frame. A step that
  // waits for the rows to settle is therefore still pending on return and needs a settle()
  // afterwards.
  void runUndo() {
    ui::unawaited(undo.undo());
    tester.loop().runUntilIdle();
  }
  void runRedo() {
    ui::unawaited(undo.redo());
    tester.loop().runUntilIdle();
  }
  std::string selectedTitle() { return outline->selected() ? outline->selected()->data().title : "none"; }
};

// ---------------------------------------------------------------------------
// Nodes.

TEST_F(OutlineViewTest, NodesKeepTheirPlacesLevelsAndTexts) {
  make({item("A"), item("B"), item("C"), item("D", {item("D1"), item("D2")})});
  // Index 2 is counted before the move: the node lands right after its
  // former next sibling.
  node("A")->reparent(*outline->root(), 2);
  EXPECT_EQ(tree(), "B,A,C,D[D1,D2]");
  // A stood at 0, before the requested index 2, so taking it out shifts the target down by one: it
  // lands at 1, between B and C.
  EXPECT_EQ(node("A")->index(), 1);

  // A subtree attached two levels deeper.
  node("D1")->reparent(*node("D2"));
  node("D")->reparent(*node("C"));
  EXPECT_EQ(tree(), "B,A,C[D[D2[D1]]]");
  // Moving D has to renew the level of its whole subtree: C is at 0, so D becomes 1, D2 becomes 2
  // and D1, nested in D2 just before, becomes 3.
  EXPECT_EQ(node("D")->level(), 1);
  EXPECT_EQ(node("D2")->level(), 2);
  EXPECT_EQ(node("D1")->level(), 3);

  // Held by pointer because node("D") walks the tree from the root and would return null after the
  // removal.
  UIOutlineNodePtr d = node("D");
  d->remove();
  EXPECT_TRUE(d->exposed()) << "a detached node counts as exposed";
  EXPECT_EQ(outline->find(d->data()), nullptr) << "detached nodes leave the lookup";
  EXPECT_EQ(d->children().size(), 1u) << "the subtree stays with it";

  make({item("A"), item("B"), item("C"), item("T", {item("x"), item("y")})});
  // T is the fourth top-level item, so its level is 0 and its index 3.
  EXPECT_EQ(node("T")->toString(), "[L0-3][T][C](kids: 2)");
  EXPECT_EQ(outline->find(node("x")->data()), node("x"));

  struct Indent { const char* title; double expected; };
  make({item("L0", {item("L1", {item("L2")})})});
  // The indent is 20 per level plus a single 16 for anything below the top level: 20 + 16 = 36 for
  // L1, 40 + 16 = 56 for L2.
  for (Indent c : {Indent{"L0", 0}, Indent{"L1", 36}, Indent{"L2", 56}}) {
    EXPECT_EQ(outline->getItemIndent(node(c.title)), c.expected) << c.title;
  }
}

// ---------------------------------------------------------------------------
// The controller against the fake outline and the document's undo manager.

TEST_F(OutlineViewTest, OpeningTheViewBuildsCollapsedRowsAndKeepsTheUndoHistory) {
  // Pushed before the controller exists, so a controller that cleared the history while setting
  // itself up would fail the canUndo() check below.
  undo.push("Earlier edit", [] { return ui::Future<void>::fromValue(); });
  make({item("A", {item("A1")}), item("B")});
  show();
  EXPECT_EQ(rows(), "A,B");
  EXPECT_TRUE(undo.canUndo()) << "the document's earlier edits stay undoable";
  EXPECT_EQ(source->reports, 0) << "building the tree is no edit of the outline";
}

// Without a selection the new item becomes the first at the top level, otherwise the next sibling
// of the selected node. The same cases then run through undo, redo and a second create, to show
// that an insertion leaves the controller usable.
TEST_F(OutlineViewTest, CreateFollowsTheSelectionAndOpensTheRenameOnlyWithoutATitle) {
  struct Case {
    const char* name;
    const char* selected;
    std::optional<std::string> title;
    const char* rows;
    bool renaming;
    // When false, A stays collapsed while its child A1 is selected, so the new sibling would be
    // hidden if create didn't open A.
    bool expandA = true;
  };
  const Case cases[] = {
      {"no selection: first top-level item", nullptr, std::nullopt, "Untitled,A,A1,A2,B", true},
      {"after the selection's whole subtree", "A", std::nullopt, "A,A1,A2,Untitled,B", true},
      {"a titled item from the text selection", "A1", "Chapter", "A,A1,Chapter,A2,B", false},
      {"a hidden selection: its parent expands", "A1", std::nullopt, "A,A1,Untitled,A2,B", true, false},
  };
  for (const Case& c : cases) {
    make({item("A", {item("A1"), item("A2")}), item("B")});
    if (c.expandA) outline->expand(node("A"));
    if (c.selected) outline->selectItem(node(c.selected));
    outline->create(c.title, std::nullopt);
    std::string made = c.title.value_or("Untitled");
    EXPECT_EQ(rows(), c.rows) << c.name;
    EXPECT_EQ(exposedRows(), c.rows) << c.name;
    EXPECT_EQ(selectedTitle(), made) << c.name;
    // For a titled item this comparison must be false: node(made) exists, but it is not the one
    // being edited.
    EXPECT_EQ(outline->editingNode() == node(made), c.renaming) << c.name;
    EXPECT_GT(source->reports, 0) << c.name;
    // Closes the rename that an untitled create has opened, so that the undo below has to take
    // back the insertion itself.
    outline->endEditing(true);
    runUndo();
    // Undo removes the item but doesn't collapse A again, so the case that started with A closed
    // also ends with A1 and A2 showing.
    EXPECT_EQ(rows(), "A,A1,A2,B") << c.name << ": undo of \"Insert\"";
    runRedo();
    EXPECT_EQ(rows(), c.rows) << c.name << ": redo";
    outline->selectItem(nullptr);
    outline->create("Later", std::nullopt);
    // rfind with position 0 can match just at the start, which makes this a "begins with" test:
    // the new item must be the first row.
    EXPECT_EQ(rows().rfind("Later,", 0), 0u) << c.name << ": a later create works";
  }
}

// Enter, loss of focus and selecting another row store the text; Escape drops it. An undo step may
// arise just when the stored title differs from the old one, so retyping "A" must leave the
// history empty.
TEST_F(OutlineViewTest, RenameStoresTheTextOnCommitOnly) {
  enum class Finish { enter, escape, focusLoss, otherRow };
  struct Case {
    const char* name;
    std::string text;
    Finish finish;
    const char* title;
    bool recorded;
  };
  const Case cases[] = {
      {"Enter commits", "Intro", Finish::enter, "Intro", true},
      {"Escape keeps the old title", "Intro", Finish::escape, "A", false},
      {"the same text records nothing", "A", Finish::enter, "A", false},
      {"an empty text is stored as it is", "", Finish::enter, "", true},
      {"text kept untrimmed", " Intro ", Finish::enter, " Intro ", true},
      {"focus loss commits", "Intro", Finish::focusLoss, "Intro", true},
      {"selecting another row commits", "Intro", Finish::otherRow, "Intro", true},
  };
  for (const Case& c : cases) {
    // Cleared for each case, since canUndo() is used to tell whether this one rename was recorded.
    undo.reset();
    make({item("A"), item("B")});
    show();
    // Kept by pointer: after the commit the title may be "Intro" or even empty, and a lookup by
    // "A" would fail.
    UIOutlineNodePtr a = node("A");
    outline->startEditing(a);
    // The rename controller and its selection are examined once the field has been built on
    // screen.
    settle();
    ASSERT_NE(outline->renameController(), nullptr) << c.name;
    EXPECT_EQ(outline->renameController()->selection(), (ui::TextSelection{0, 1})) << c.name << ": all selected";
    outline->renameController()->setText(c.text);
    switch (c.finish) {
      case Finish::enter: tester.sendKey(ui::LogicalKeyboardKey::enter); break;
      case Finish::escape: tester.sendKey(ui::LogicalKeyboardKey::escape); break;
      case Finish::focusLoss: elsewhere.requestFocus(); break;
      case Finish::otherRow: outline->selectItem(node("B"), UISelectionChangedCause::user); break;
    }
    settle();
    EXPECT_EQ(outline->editingNode(), nullptr) << c.name;
    EXPECT_EQ(a->data().title, c.title) << c.name;
    EXPECT_EQ(undo.canUndo(), c.recorded) << c.name;
    if (c.recorded) {
      runUndo();
      EXPECT_EQ(a->data().title, "A") << c.name << ": undo of \"Update Outline\"";
      runRedo();
      EXPECT_EQ(a->data().title, c.title) << c.name << ": redo";
    }
    // The row builder still holds the current controller, which the next make() destroys, so the
    // rows must leave the screen first.
    tester.pumpWidget(ui::SizedBox::shrink());
  }
}

// Deleting B takes its child along. Undo must bring back both, at B's old place before C, with B
// still marked expanded so that B1 shows again without further action.
TEST_F(OutlineViewTest, UndoingADeleteRestoresTheSubtreeWithItsExpandedFlags) {
  make({item("A", {item("B", {item("B1")}), item("C")}), item("D")});
  outline->expand(node("A"));
  outline->expand(node("B"));
  EXPECT_EQ(rows(), "A,B,B1,C,D");
  UIOutlineNodePtr b = node("B");
  outline->selectItem(b);
  outline->handleIntent({TheatreIntentKind::deleteSelection});
  EXPECT_EQ(rows(), "A,C,D");
  EXPECT_EQ(tree(), "A+[C],D");
  EXPECT_EQ(outline->selected(), nullptr);
  runUndo();
  EXPECT_EQ(tree(), "A+[B+[B1],C],D");
  EXPECT_EQ(rows(), "A,B,B1,C,D");
  EXPECT_EQ(outline->find(node("B1")->data()), node("B1")) << "the restored subtree is found again";

  // Deleted again, its parent collapsed meanwhile: undo expands the parent.
  outline->deleteNode(b);
  // Collapsing between the delete and its undo makes the parent's state differ from what it was at
  // the delete. If undo put B back without opening A, the tree would be right but B would stay
  // invisible.
  outline->collapse(node("A"));
  EXPECT_EQ(rows(), "A,D");
  runUndo();
  EXPECT_EQ(tree(), "A+[B+[B1],C],D");
  EXPECT_EQ(rows(), "A,B,B1,C,D");
  EXPECT_EQ(exposedRows(), rows());

  outline->selectItem(nullptr);
  outline->handleIntent({TheatreIntentKind::deleteSelection});
  EXPECT_EQ(tree(), "A+[B+[B1],C],D") << "delete without a selection does nothing";
}

TEST_F(OutlineViewTest, ADropOntoACollapsedNodeMakesItTheFirstChildAndUndoPutsItBack) {
  make({item("A", {item("A1")}), item("B"), item("C")});
  UIOutlineViewController::Theatre& theatre = outline->theatreController();
  // What a drop of C onto A does, in the theatre's order.
  UIOutlineViewController::Position onto{node("A"), Affinity::center};
  // Collected while A is still collapsed, because the drop opens it: A1, hidden until now, must
  // enter the list right behind the dropped C, which gives A,C,A1,B.
  std::optional<Nodes> appended = theatre.getCollapsedDescendants(node("A"));
  theatre.onWillReorderByDragging(onto, {node("C")});
  theatre.reorderInternal(onto, theatre.itemsLoaderForData({node("C")}), appended);
  EXPECT_EQ(tree(), "A+[C,A1],B");
  EXPECT_EQ(rows(), "A,C,A1,B");
  runUndo();
  // Undo returns C to the end of the top level but leaves A open, as the "+" shows. A1 therefore
  // stays in the rows.
  EXPECT_EQ(tree(), "A+[A1],B,C");
  EXPECT_EQ(rows(), "A,A1,B,C");
  runRedo();
  EXPECT_EQ(tree(), "A+[C,A1],B");
  EXPECT_EQ(rows(), "A,C,A1,B");

  // A moved node whose old parent is collapsed since comes back hidden.
  make({item("A", {item("A1"), item("A2")}), item("B")});
  outline->expand(node("A"));
  UIOutlineViewController::Position afterB{node("B"), Affinity::end};
  outline->theatreController().onWillReorderByDragging(afterB, {node("A2")});
  outline->theatreController().reorderInternal(afterB, outline->theatreController().itemsLoaderForData({node("A2")}));
  EXPECT_EQ(tree(), "A+[A1],B,A2");
  // Unlike the undo of a delete, the undo of a move leaves the old parent closed: A2 returns to
  // A's children without a "+" on A, and its row has to vanish from the list.
  outline->collapse(node("A"));
  runUndo();
  EXPECT_EQ(tree(), "A[A1,A2],B");
  EXPECT_EQ(rows(), "A,B");

  // A delete during the drag took the dragged node or the target away.
  struct Stale {
    const char* deleted;
    const char* dragged;
    Affinity affinity;
    const char* tree;
    const char* rows;
  };
  // In each case the reorder must change nothing beyond what the delete did. In the first one A is
  // still there, yet it must not open, since nothing was dropped into it: "A[A1],B" has no "+".
  const Stale stale[] = {
      {"C", "C", Affinity::center, "A[A1],B", "A,B"},
      {"A", "C", Affinity::center, "B,C", "B,C"},
      {"B", "C", Affinity::end, "A[A1],C", "A,C"},
  };
  for (const Stale& s : stale) {
    make({item("A", {item("A1")}), item("B"), item("C")});
    UIOutlineViewController::Theatre& tree3 = outline->theatreController();
    // The dragged node and the target are fetched before the delete, as a running drag would hold
    // them; a lookup afterwards would give null for the deleted one.
    UIOutlineNodePtr dragged = node(s.dragged);
    UIOutlineViewController::Position to{s.affinity == Affinity::center ? node("A") : node("B"), s.affinity};
    outline->deleteNode(node(s.deleted));
    // Asked for after the delete, so the target may already have left the rows. A drop beside a
    // row opens nothing and has no hidden rows to append.
    std::optional<Nodes> shown =
        s.affinity == Affinity::center ? tree3.getCollapsedDescendants(to.item) : std::nullopt;
    tree3.onWillReorderByDragging(to, {dragged});
    tree3.reorderInternal(to, tree3.itemsLoaderForData({dragged}), shown);
    EXPECT_EQ(tree(), s.tree) << s.deleted << " deleted";
    EXPECT_EQ(rows(), s.rows) << s.deleted << " deleted";
  }
}

TEST_F(OutlineViewTest, ArrowsExpandAndCollapseButNeverMoveTheSelectionSideways) {
  make({item("A", {item("A1", {item("A1a")})}), item("B")});
  show();
  outline->selectItem(node("A"));
  settle();
  struct Step {
    ui::LogicalKeyboardKey key;
    const char* rows;
    const char* selected;
  };
  // The steps build on one another: each starts from the rows and the selection the previous one
  // left. Right on A opens it and Down moves to A1; A1 is collapsed, so Left has nothing to close
  // and must not jump up to A.
  const Step steps[] = {
      {ui::LogicalKeyboardKey::arrowRight, "A,A1,B", "A"},
      {ui::LogicalKeyboardKey::arrowDown, "A,A1,B", "A1"},
      {ui::LogicalKeyboardKey::arrowLeft, "A,A1,B", "A1"},  // collapsed: not to the parent
      {ui::LogicalKeyboardKey::arrowDown, "A,A1,B", "B"},
      {ui::LogicalKeyboardKey::arrowRight, "A,A1,B", "B"},  // a leaf
      {ui::LogicalKeyboardKey::arrowLeft, "A,A1,B", "B"},
      {ui::LogicalKeyboardKey::arrowUp, "A,A1,B", "A1"},
  };
  for (const Step& s : steps) {
    tester.sendKey(s.key);
    // The rows must come to rest before the next key, because expanding or collapsing is ignored
    // while they are busy.
    settle();
    EXPECT_EQ(rows(), s.rows) << s.key.keyLabel();
    EXPECT_EQ(selectedTitle(), s.selected) << s.key.keyLabel();
  }
}

TEST_F(OutlineViewTest, CutCopyAndPaste) {
  make({item("A", {item("A1")}), item("B")});
  outline->selectItem(node("A"));
  outline->handleIntent({TheatreIntentKind::copy});
  outline->selectItem(node("B"));
  outline->handleIntent({TheatreIntentKind::paste});
  EXPECT_EQ(tree(), "A[A1],B,A") << "a childless copy after the selection";
  EXPECT_EQ(outline->editingNode(), nullptr) << "not in rename";
  // Two top-level items are now called A and a lookup by title would find the first, so the pasted
  // one is addressed by its place.
  EXPECT_EQ(outline->selected(), outline->root()->children()[2]);

  outline->selectItem(node("B"));
  outline->handleIntent({TheatreIntentKind::cut});
  EXPECT_EQ(tree(), "A[A1],A");
  // The pasted A, second after B was cut. The paste that follows goes behind it, which puts B
  // last.
  outline->selectItem(outline->root()->children()[1]);
  outline->handleIntent({TheatreIntentKind::paste});
  EXPECT_EQ(tree(), "A[A1],A,B") << "a cut item pastes after being removed";

  // Set behind the clipboard's back: the item cut earlier must not be pasted again once the system
  // text is a different one. With no selection the new item goes to the top.
  systemText = "Text from elsewhere";
  outline->selectItem(nullptr);
  outline->handleIntent({TheatreIntentKind::paste});
  EXPECT_EQ(rows(), "Text from elsewhere,A,A,B");
  systemText.reset();
  outline->handleIntent({TheatreIntentKind::paste});
  EXPECT_EQ(rows(), "Text from elsewhere,A,A,B") << "an empty clipboard pastes nothing";
}

// ---------------------------------------------------------------------------
// Rows and nodes in step while the theatre is busy.

TEST_F(OutlineViewTest, EditsWhileTheRowsAreBusyAreDroppedAndUndoWaits) {
  make({item("A", {item("A1")}), item("B", {item("B1")}), item("C")});
  show();
  outline->selectItem(node("C"));
  settle();
  outline->deleteNode(node("C"));
  // Lets the delete finish, so that its undo step is on the history and the rows are at rest
  // before the next change makes them busy.
  settle();
  ASSERT_EQ(rows(), "A,B");
  outline->expand(node("A"));  // one row: animated, measured first
  ASSERT_TRUE(outline->busy());
  const std::function<void()> edits[] = {
      [&] { outline->create(std::nullopt, std::nullopt); },
      [&] { outline->deleteNode(node("B")); },
      [&] { outline->expand(node("B")); },
      [&] { outline->collapse(node("A")); },
      [&] { outline->toggleExpanded(node("B")); },
  };
  for (const auto& edit : edits) edit();
  // A's flag is set as soon as the expansion starts, even though its row is still on the way. None
  // of the five edits may show: no new item, B present and closed, A open.
  EXPECT_EQ(tree(), "A+[A1],B[B1]");
  runUndo();  // brings C back once the rows have settled
  EXPECT_EQ(tree(), "A+[A1],B[B1]") << "the undo step waits";
  // The first settle ends the expansion and lets the waiting undo insert C. That insertion is a
  // row change of its own, so a second one is needed before rows() is compared.
  settle();
  EXPECT_EQ(tree(), "A+[A1],B[B1],C");
  settle();
  EXPECT_EQ(rows(), "A,A1,B,C");
  EXPECT_EQ(exposedRows(), rows());

  outline->selectItem(nullptr);
  outline->create(std::nullopt, std::nullopt);
  settle();
  EXPECT_EQ(rows(), "Untitled,A,A1,B,C") << "a later create works";
  EXPECT_EQ(outline->editingNode(), node("Untitled"));
}

// An animation normally ends on a later frame and then unlocks the controller. Here the rows leave
// the screen before it has begun, so the delete must be completed without those frames, or the
// controller would stay busy.
TEST_F(OutlineViewTest, ADeleteWhoseRowsLeaveTheScreenWhileMeasuredIsCommitted) {
  make({item("A"), item("B"), item("C")});
  show();
  outline->deleteNode(node("B"));
  ASSERT_TRUE(outline->busy());
  // Past the theatre's layout: the stage measures the block and the row after it.
  auto measuring = [&] {
    auto* stage = dynamic_cast<TreeStage<UIOutlineNodePtr>*>(outline->theatreController().stage());
    // The qualified call reads the base stage's phase and not the tree stage's own. Own phase
    // begun and base phase still none means that the tree stage is measuring and the copies aren't
    // shown yet.
    return stage && stage->phase() != StagePhase::none &&
           stage->Stage<UIOutlineNodePtr>::phase() == StagePhase::none;
  };
  // Bounded, so a stage that never measures fails the assertion below and doesn't hang the test.
  for (int i = 0; i < 5 && !measuring(); ++i) tester.pump();
  ASSERT_TRUE(measuring());
  tester.pumpWidget(ui::SizedBox::shrink());
  tester.loop().runUntilIdle();
  EXPECT_FALSE(outline->busy()) << "the controller is not left immutable";
  EXPECT_EQ(rows(), "A,C");
  EXPECT_EQ(tree(), "A,C");
  outline->deleteNode(node("C"));
  EXPECT_EQ(rows(), "A") << "later edits go on";
}

// ---------------------------------------------------------------------------
// The tree stage.

// A tree theatre of ints whose levels the test gives; rows 30 high.
class TreeStageTest : public ::testing::Test {
 protected:
  ui::WidgetTester tester{{300, 400}};
  // Looked up by item value, which in show() equals the starting row number; it keeps giving an
  // item's level after the row has moved.
  std::vector<int> levels;
  std::unique_ptr<TheatreController<int>> controller;

  ~TreeStageTest() override { tester.pumpWidget(ui::SizedBox::shrink()); }

  // Can be called more than once in a test: the old rows are taken down first, since they point to
  // the controller that is replaced here. The items are the numbers 0 to n-1, one for each level
  // given.
  void show(std::vector<int> rowLevels) {
    tester.pumpWidget(ui::SizedBox::shrink());
    levels = std::move(rowLevels);
    std::vector<int> items;
    for (int i = 0; i < static_cast<int>(levels.size()); ++i) items.push_back(i);
    controller = std::make_unique<TheatreController<int>>(
        nullptr, items, Axis::vertical, Axis::vertical, nullptr,
        TheatreOptions<int>{.getItemIndent = [this](const int& i) { return levelOf(i) * 20.0 + (levelOf(i) > 0 ? 16 : 0); },
                            .tree = true});
    auto rows = TheatreWidget<int>({.controller = controller.get(), .itemBuilder = [](ui::BuildContext&, int, const int&) {
                                      return ui::SizedBox({.height = kRowHeight});
                                    }});
    auto entry = ui::OverlayEntry::create({.builder = [rows](ui::BuildContext&) { return rows; }});
    tester.pumpWidget(ui::Actions({.actions = rootScreenActions(), .child = ui::Overlay({.initialEntries = {entry}})}));
    tester.pump();
  }
  // An item beyond the given levels, such as the inserted 9, counts as top level.
  int levelOf(int i) const { return i < static_cast<int>(levels.size()) ? levels[i] : 0; }
  // A reference cast, so it throws when there is no stage or the stage is of another kind. Use it
  // after a change has been started.
  TreeStage<int>& stage() { return dynamic_cast<TreeStage<int>&>(*controller->stage()); }
  // Pumps until the stage shows its copies at their start.
  void untilFrame1() {
    // At most ten frames. The assertion below leaves just this helper when it fails; the calling
    // test goes on with its next line.
    for (int i = 0; i < 10 && stage().Stage<int>::phase() != StagePhase::frame1; ++i) tester.pump();
    ASSERT_EQ(stage().Stage<int>::phase(), StagePhase::frame1);
  }
  // Writes each moving row as "item:old top>new top " with a space after each entry, including the
  // last. toRect is dereferenced, so call it after untilFrame1(), when the targets are known.
  std::string shifted() {
    std::string text;
    for (const auto& s : stage().shiftedItems()) {
      text += std::to_string(s.item->data()) + ":" + std::to_string(static_cast<int>(s.fromRect.top)) + ">" +
              std::to_string(static_cast<int>(s.toRect->top)) + " ";
    }
    return text;
  }
  // Gives the theatre's own entry for an item, which reorders and drags expect in place of the
  // plain value, or null if the item isn't in the list.
  TheatreItemPtr<int> record(int i) { return controller->toInternalItemOrNull(i); }
};

TEST_F(TreeStageTest, DrawersGrowAndShrinkWhileTheFollowingRowsSlide) {
  // Expanding row 0 shows one child (item 9) below it.
  show({0, 0, 0});
  // Set right before the insertion and set again before the deletion below: it marks the next
  // change as an expansion or a collapse.
  controller->isExpandingOrCollapsing = true;
  controller->insertInternal(TheatrePosition<int>{0, Affinity::end}, {controller->makeItem(9)});
  untilFrame1();
  ASSERT_NE(stage().insertDrawer(), nullptr);
  // Row 0 takes up 0 to 30, so the drawer opens at 30 and grows from no height to the one new
  // row's 30. Rows 1 and 2 slide down by that same 30.
  EXPECT_EQ(*stage().insertDrawer()->fromRect, ltwh(0, 30, 300, 0));
  EXPECT_EQ(*stage().insertDrawer()->toRect, ltwh(0, 30, 300, 30));
  EXPECT_EQ(shifted(), "1:30>60 2:60>90 ");
  for (int i = 0; i < 4; ++i) tester.pump();
  tester.pump(300ms);
  tester.pump();
  EXPECT_EQ(controller->items(), (std::vector<int>{0, 9, 1, 2}));
  EXPECT_FALSE(controller->immutable());

  // Collapsing it again: the drawer shrinks into the top of the child's
  // place, every following row slides up.
  controller->isExpandingOrCollapsing = true;
  // The end is exclusive: this removes the row at index 1, item 9, and leaves item 1 at index 2.
  controller->deleteRange(1, 2);
  untilFrame1();
  ASSERT_NE(stage().deleteDrawer(), nullptr);
  EXPECT_EQ(*stage().deleteDrawer()->fromRect, ltwh(0, 30, 300, 30));
  EXPECT_EQ(*stage().deleteDrawer()->toRect, ltwh(0, 30, 300, 0));
  EXPECT_EQ(shifted(), "1:60>30 2:90>60 ");
}

TEST_F(TreeStageTest, ReordersMoveTheRightRowsByTheMeasuredHeights) {
  // A drop of row 2 onto collapsed row 0 (its hidden child 9 appended).
  show({0, 0, 0, 0});
  controller->reorderInternal({0, Affinity::center}, {record(2)}, std::vector<int>{9});
  untilFrame1();
  // The final order is 0,2,9,1,3. Row 1 gives way to the moved row and the appended one, 30 + 30,
  // so it goes from 30 to 90; row 3 gives way to the appended one alone, from 90 to 120.
  EXPECT_EQ(shifted(), "1:30>90 2:60>90 3:90>120 ")
      << "between the target and the block: both heights; after it: the appended rows'";
  ASSERT_NE(stage().insertDrawer(), nullptr);
  EXPECT_EQ(*stage().insertDrawer()->fromRect, ltwh(0, 30, 300, 0));
  EXPECT_EQ(*stage().insertDrawer()->toRect, ltwh(0, 60, 300, 30)) << "right below the moved row";
  for (int i = 0; i < 4; ++i) tester.pump();
  tester.pump(300ms);
  tester.pump();
  EXPECT_EQ(controller->items(), (std::vector<int>{0, 2, 9, 1, 3}));

  // A block moved down without appended rows: only the rows in between move.
  show({0, 0, 0, 0});
  controller->reorderInternal({2, Affinity::end}, {record(0)});
  untilFrame1();
  // Row 0 leaves the top, so rows 1 and 2 each move up by its height of 30. Row 3 lies after the
  // target and keeps its place, so it isn't listed.
  EXPECT_EQ(shifted(), "1:30>0 2:60>30 ");
  EXPECT_EQ(stage().insertDrawer(), nullptr);
}

TEST_F(TreeStageTest, DropsAreRetargetedByIndentationAndRefusedNextToTheBlock) {
  // 0 with children 1 and 2, then 3 and 4 at the top level.
  show({0, 1, 1, 0, 0});
  struct Case {
    const char* name;
    TheatrePosition<int> proposed;
    // The pointer's horizontal place, which decides between two levels at the same gap. Level 1
    // rows begin at 36, so 20 lies left of them and 50 lies inside.
    double x;
    std::vector<int> dragged;
    std::optional<TheatrePosition<int>> expected;
  };
  using P = TheatrePosition<int>;
  // A refused drop is nullopt. Dragging 3 to just before 4 would change nothing and is refused,
  // while dragging 2 to just before 3 is allowed although they are adjacent, because it lifts 2
  // out of its parent. The last case is refused after the re-targeting: at x 20 "before 3" turns
  // into "after 2", and 2 is the dragged row.
  const Case cases[] = {
      {"left of a deeper previous row: after it", {3, Affinity::start}, 20, {4}, P{2, Affinity::end}},
      {"right of it: stays", {3, Affinity::start}, 50, {4}, P{3, Affinity::start}},
      {"after a row whose first child follows: before the child", {0, Affinity::end}, 50, {4}, P{1, Affinity::start}},
      {"left of the row above a shallower one: before that one", {2, Affinity::end}, 20, {4}, P{3, Affinity::start}},
      {"as the last child of a deeper row above", {2, Affinity::end}, 50, {3}, P{2, Affinity::end}},
      {"onto the dragged row", {3, Affinity::center}, 50, {3}, std::nullopt},
      {"before the next sibling", {4, Affinity::start}, 50, {3}, std::nullopt},
      {"before the following sibling of a child", {2, Affinity::start}, 50, {1}, std::nullopt},
      {"out of the parent, before its next sibling", {3, Affinity::start}, 50, {2}, P{3, Affinity::start}},
      {"re-targeted onto the dragged block", {3, Affinity::start}, 20, {2}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<TheatreItemPtr<int>> dragging;
    for (int i : c.dragged) dragging.push_back(record(i));
    EXPECT_EQ(stage().onDragUpdate({c.x, 5}, c.proposed, dragging), c.expected) << c.name;
  }
  // The row's rectangle without its indent: the left edge is 20 + 16 = 36, which leaves 300 - 36 =
  // 264 of the width.
  EXPECT_EQ(stage().getItemIntrinsicRect(1), ltwh(36, 30, 264, 30));
}

// ---------------------------------------------------------------------------
// A picture.

TEST_F(OutlineViewTest, ARenderedOutlineWithARenameFieldOpen) {
  make({item("Introduction", {item("Background"), item("Scope", {item("In scope"), item("Out of scope")})}),
        item("Methods"), item("Results")});
  // Both expansions happen before show(). On screen the first would make the rows busy and the
  // second would be dropped.
  outline->expand(node("Introduction"));
  outline->expand(node("Scope"));
  show();
  outline->startEditing(node("Scope"));
  settle();
  EXPECT_EQ(rows(), "Introduction,Background,Scope,In scope,Out of scope,Methods,Results");
  EXPECT_TRUE(tester.any(ui::find::byType<ui::TextField>()));
  // Checks that the picture could be written, not what it looks like; it is left in the build
  // directory to be viewed.
  EXPECT_TRUE(tester.saveImage(std::string(test_paths::buildDir()) + "/outline_rename.png"));
}

// The title being renamed reads on the field in both themes: its text
// stands out clearly from the field's own colour (black on the dark
// theme's grey field does not).
TEST_F(OutlineViewTest, TheRenameFieldsTextReadsInBothThemes) {
  for (const auto& [name, theme] :
       {std::pair{"light", MyThemeManager::light()}, std::pair{"dark", MyThemeManager::dark()}}) {
    make({item("Methods")});
    show(theme);
    outline->startEditing(node("Methods"));
    settle();
    ASSERT_NE(outline->renameController(), nullptr) << name;
    // Not selected: the selection's own colour would stand out anyway.
    outline->renameController()->setSelection(ui::TextSelection::collapsed(0));
    settle();
    const ui::Image picture = tester.renderImage();
    const ui::Rect area = tester.getRect(ui::find::byType<ui::EditableText>());
    // Sampled one pixel inside the corner of the text area, where the field's background is
    // expected and not a letter. Every other pixel is compared with this one.
    const ui::Color ground = picture.pixelAt(int(area.left) + 1, int(area.top) + 1);
    int standingOut = 0;
    for (int y = int(area.top); y < int(area.bottom); ++y)
      for (int x = int(area.left); x < int(area.right); ++x) {
        const ui::Color c = picture.pixelAt(x, y);
        // Compares the sums of the three channels, so it measures a difference in brightness and
        // not in hue. Black on a ground of (100, 100, 100) differs by exactly 300 and doesn't
        // count, while white on it differs by 465 and does.
        if (std::abs(c.red() + c.green() + c.blue() - ground.red() - ground.green() - ground.blue()) > 300)
          ++standingOut;
      }
    // Asks for more than a handful of pixels, so that a few stray ones can't pass for a readable
    // title.
    EXPECT_GT(standingOut, 20) << name;
    outline->endEditing();
    // Takes the rows down before the next theme's make() destroys the controller they show.
    tester.pumpWidget(ui::SizedBox::shrink());
  }
}

}  // namespace
}  // namespace folivra
