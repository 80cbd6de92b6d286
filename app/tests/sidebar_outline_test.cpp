#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "actions/application_shortcuts.h"
#include "app.h"
#include "controls/buttons.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/outline.h"
#include "pdf/src/page.h"
#include "pdf/src/text_selection_details.h"
#include "tests/support/picture_difference.h"
#include "tests/support/sidebar_fixture.h"
#include "ui/services/logical_keyboard_key.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/key.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/routes.h"
#include "ui/widgets/shortcuts.h"
#include "workspace/arena/page_locator.h"
#include "workspace/arena/sidebar/outline_contents.h"

namespace folivra {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using ui::LogicalKeyboardKey;

// Read before the fixture points the temporary folder at its scratch
// folder, which goes with each test.
const std::string kPictureFolder = ::testing::TempDir();

json entry(std::string title, std::optional<int> page, double y = 0, json children = json::array()) {
  json item{{"title", std::move(title)}, {"children", std::move(children)}};
  if (page) {
    item["page"] = *page;
    item["x"] = 0;
    item["y"] = y;
  }
  return item;
}

// A ten-page document whose outline is
//   A (page 2, 100 down), B (page 4) [B1 (page 5, 500 down), B2 (page 7)],
//   C (page 9)
// on its outline page, in a window with a navigator for the menus and the
// dialogs.
class OutlineContentsTest : public testing::SidebarFixture {
 protected:
  static json outline() {
    return json::array({entry("A", 1, 100),
                        entry("B", 3, 0, json::array({entry("B1", 4, 500), entry("B2", 6)})),
                        entry("C", 8)});
  }

  // The outline loads once per document: later openings show the tree
  // the first one loaded.
  void open(json items = outline(), ui::ThemeData theme = MyThemeManager::light(),
            ui::Locale locale = ui::Locale("en")) {
    if (!loadAnswered_) engine.replyLater("/Load", json{{"data", std::move(items)}});
    loadAnswered_ = true;
    sidebar().setActiveTab(SidebarTabs::outline);
    tester->pumpWidget(testing::withAppTexts(ui::Theme({
        .data = std::move(theme),
        .child = ui::Shortcuts({
            .shortcuts = applicationShortcuts(),
            .child = ui::Actions({
            .actions = rootScreenActions(),
            .child = ui::Navigator({
                .onGenerateRoute = [this](const ui::RouteSettings& s) -> std::shared_ptr<ui::Route> {
                  return std::make_shared<ui::PageRouteBuilder>(ui::PageRouteBuilder::Args{
                      .settings = s,
                      .pageBuilder = [this](ui::BuildContext&, ui::Animation<double>&) -> ui::WidgetRef {
                        return ui::Row({
                            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                            .children = {Sidebar(tab), ui::Expanded({.child = ui::FocusScope({
                                                                         .node = &tab->editor().focusNode(),
                                                                         .child = ui::SizedBox::expand(),
                                                                     })})},
                        });
                      },
                  });
                },
            }),
        }),
        }),
    }), std::move(locale)));
    settle();
    sidebar().setVisible(true);
    settle(Sidebar::kOpenTime);
    settle(300ms);
  }

  OutlineContentsState& page() { return tester->state<OutlineContentsState>(ui::find::byType<OutlineContents>()); }
  UIOutlineViewController& tree() { return *page().controller(); }
  std::string selected() {
    UIOutlineNodePtr node = tree().selected();
    return node ? node->data().title : "none";
  }
  UIOutlineNodePtr node(const std::string& title) {
    for (const UIOutlineNodePtr& n : tree().root()->descendants()) {
      if (n->data().title == title) return n;
    }
    return nullptr;
  }
  // The titles of the top-level items and their children, "B[B1,B2]".
  static std::string treeOf(const UIOutlineNode& n) {
    std::string text;
    for (const UIOutlineNodePtr& child : n.children()) {
      text += (text.empty() ? "" : ",") + child->data().title;
      if (!child->children().empty()) text += "[" + treeOf(*child) + "]";
    }
    return text;
  }
  std::string titles() { return treeOf(*tree().root()); }
  // The titles of the rows, in order, as the controller has them and as
  // they are drawn.
  std::string rows() {
    std::string text;
    for (const UIOutlineNodePtr& n : tree().theatreController().items()) {
      text += (text.empty() ? "" : ",") + n->data().title;
    }
    std::string drawn;
    for (const UIOutlineNodePtr& n : tree().root()->descendants()) {
      if (tester->any(title(n->data().title))) drawn += (drawn.empty() ? "" : ",") + n->data().title;
    }
    return text == drawn ? text : text + " drawn as " + drawn;
  }
  // A click at the centre of where the control is drawn.
  void click(const ui::Finder& finder) {
    tester->tapAt(firstRect(finder).center());
    settle(300ms);
  }

  double documentY(int pageIndex, double y) {
    return PDFViewport::pageToDocument({0, y}, *tab->editor().document().pages().at(pageIndex)).dy;
  }
  // As the engine does, a frame is drawn after every move of the view.
  void settle(ui::Duration time = ui::Duration::zero()) {
    SidebarFixture::settle(time);
    if (viewport().position() == drawnAt_) return;
    drawnAt_ = viewport().position();
    deliver(json{{"_name", "/Frame"}, {"pixelRatio", 1}, {"zoom", 1}, {"x", 0}, {"y", ++frames_}, {"extra", json::object()}});
    SidebarFixture::settle();
  }
  void scrollTo(int pageIndex, double y) {
    viewport().goToPageAndXY(pageIndex, 0, y);
    settle();
  }

  // The theatre may hold a second, measuring copy of a row.
  ui::Rect firstRect(const ui::Finder& finder) {
    ui::Element* first = tester->elements(finder).at(0);
    return tester->getRect(ui::find::byElementPredicate([first](const ui::Element& e) { return &e == first; }));
  }
  ui::Finder title(const std::string& text) { return ui::find::byKey(ui::ValueKey("OutlineTitle/" + text)); }
  bool enabled(const std::string& button) {
    auto found = tester->elements(ui::find::byKey(ui::ValueKey(button)));
    return !found.empty() && static_cast<bool>(static_cast<const MyIconButton&>(found.front()->widget()).args.onPressed);
  }
  void press(const std::string& button) {
    tester->tap(ui::find::byKey(ui::ValueKey(button)));
    settle(300ms);
  }
  void runUndo() {
    ui::unawaited(tab->undoManager().undo());
    settle(300ms);
  }
  // Drops the entry `dragged` onto the middle of `target`, as a drag does.
  void dropOnto(const std::string& target, const std::string& dragged) {
    UIOutlineViewController::Theatre& theatre = tree().theatreController();
    UIOutlineViewController::Position onto{node(target), Affinity::center};
    std::optional<std::vector<UIOutlineNodePtr>> appended = theatre.getCollapsedDescendants(node(target));
    theatre.onWillReorderByDragging(onto, {node(dragged)});
    theatre.reorderInternal(onto, theatre.itemsLoaderForData({node(dragged)}), appended);
    settle(300ms);
  }

  int frames_ = 0;
  ui::Offset drawnAt_;
  bool loadAnswered_ = false;
};

TEST_F(OutlineContentsTest, FollowsTheDocumentToTheLastItemAboveItsTop) {
  open();
  ASSERT_EQ(titles(), "A,B[B1,B2],C");
  struct Case {
    int page;
    double y;
    bool expandB;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {0, 0, false, "none"},   // above the first destination
      {1, 100, false, "A"},    // exactly at it
      {1, 99, false, "none"},  //
      {2, 0, false, "A"},
      {4, 600, false, "B"},  // B1 inside the collapsed B
      {4, 700, true, "B1"},
      {9, 0, false, "C"},
  };
  for (const Case& c : cases) {
    if (c.expandB) tree().expand(node("B"));
    settle(300ms);
    scrollTo(c.page, c.y);
    EXPECT_EQ(selected(), c.expected) << c.page << "/" << c.y;
  }
  // Following moves neither the document nor the focus.
  EXPECT_DOUBLE_EQ(viewport().documentPosition().dy, documentY(9, 0));

  // Hidden, the page keeps its selection; shown again it catches up.
  const std::vector<std::pair<const char*, std::function<void(bool)>>> hiders = {
      {"sidebar closed", [&](bool show) { sidebar().setVisible(show); }},
      {"another tab", [&](bool show) { sidebar().setActiveTab(show ? SidebarTabs::outline : SidebarTabs::thumbs); }},
  };
  int pageIndex = 2;
  for (const auto& [name, setShown] : hiders) {
    const std::string before = selected();
    setShown(false);
    settle(Sidebar::kOpenTime);
    scrollTo(pageIndex, 0);
    EXPECT_EQ(selected(), before) << name;
    setShown(true);
    settle(Sidebar::kOpenTime);
    EXPECT_EQ(selected(), pageIndex == 2 ? "A" : "C") << name;
    pageIndex = 9;
  }
}

TEST_F(OutlineContentsTest, TheIndexFollowsRemovalUndoAndReorder) {
  open();
  tree().expand(node("B"));
  settle(300ms);
  // Removed with the Delete key, B takes its children along: their pages
  // fall to A.
  tree().selectItem(node("B"));
  settle();
  tab->sidebar().focusNode(SidebarTabs::outline).requestFocus();
  settle();
  tester->sendKey(LogicalKeyboardKey::deleteKey);
  settle(300ms);
  ASSERT_EQ(titles(), "A,C");
  scrollTo(4, 600);
  EXPECT_EQ(selected(), "A");
  EXPECT_EQ(page().positionIndex().size(), 3u) << "the root, A and C";

  runUndo();
  ASSERT_EQ(titles(), "A,B[B1,B2],C");
  settle(300ms);
  scrollTo(6, 10);
  EXPECT_EQ(selected(), "B2");

  // Dropped onto C, B1 is C's child and still stands for its own page.
  dropOnto("C", "B1");
  ASSERT_EQ(titles(), "A,B[B2],C[B1]");
  scrollTo(4, 600);
  EXPECT_EQ(selected(), "B1");
  std::vector<std::string> order;
  for (const OutlineIndexedEntry& e : page().positionIndex()) order.push_back(e.item->title);
  EXPECT_EQ(order, (std::vector<std::string>{"<ROOT>", "A", "B", "B1", "B2", "C"}));
}

// Each entry goes back to the engine with the key it was read with, so
// that the engine keeps what the entry holds beyond title and page: through
// a rename, a drag and an undone removal; a pasted copy carries its
// original's.
TEST_F(OutlineContentsTest, EntriesGoBackWithTheKeysTheyWereReadWith) {
  json items = outline();
  std::uint64_t next = 10;
  std::function<void(json&)> number = [&](json& list) {
    for (json& item : list) {
      item["_key"] = next++;
      number(item["children"]);
    }
  };
  number(items);
  open(items);
  tree().startEditing(node("A"));
  settle();
  tree().renameController()->setText("Renamed");
  tree().endEditing();
  settle(300ms);
  dropOnto("C", "B1");
  tree().deleteNode(node("B2"));
  settle(300ms);
  runUndo();
  tree().selectItem(node("C"));
  tree().copy();
  tree().paste();
  settle(300ms);
  ASSERT_EQ(titles(), "Renamed,B[B2],C[B1],C");

  engine.replyLater("/Set");
  engine.replyLater("/Document.Save");
  ui::unawaited(tab->editor().document().save());
  settle();
  ASSERT_EQ(engine.receivedNamed("/Set").size(), 1u);
  std::string keys;
  std::function<void(const json&)> collect = [&](const json& list) {
    for (const json& item : list) {
      keys += item["title"].get<std::string>() + "=" +
              (item.contains("_key") ? item["_key"].dump() : "none") + " ";
      collect(item["children"]);
    }
  };
  collect(engine.receivedNamed("/Set")[0]["data"]);
  EXPECT_EQ(keys, "Renamed=10 B=11 B2=13 C=14 B1=12 C=14 ");
}

TEST_F(OutlineContentsTest, ClickingATitleSelectsAndMovesThenRenames) {
  open();
  EXPECT_TRUE(enabled("Outline.Add"));
  for (const char* button : {"Outline.Delete", "Outline.Rename", "Outline.ChangeDestination"}) {
    EXPECT_FALSE(enabled(button)) << button;
  }
  tester->tap(title("C"));
  settle(300ms);
  EXPECT_EQ(selected(), "C");
  EXPECT_DOUBLE_EQ(viewport().documentPosition().dy, documentY(8, 0));
  EXPECT_FALSE(tree().editingNode());
  for (const char* button : {"Outline.Delete", "Outline.Rename", "Outline.ChangeDestination"}) {
    EXPECT_TRUE(enabled(button)) << button;
  }
  // The move it caused does not re-select; the next scroll is followed.
  EXPECT_EQ(selected(), "C");
  scrollTo(1, 200);
  EXPECT_EQ(selected(), "A");

  tester->tap(title("A"));
  tester->pump(100ms);
  EXPECT_FALSE(tree().editingNode()) << "a second click could still come";
  settle(300ms);
  EXPECT_EQ(tree().editingNode(), node("A")) << "the selected title renames";
}

TEST_F(OutlineContentsTest, TheArrowAndRightExpandAndLeftAndTheArrowCollapse) {
  open();
  const ui::Finder arrow = ui::find::byKey(ui::ValueKey("OutlineExpand/B"));
  struct Step {
    const char* name;
    std::function<void()> act;
    const char* rows;
  };
  const Step steps[] = {
      {"the arrow", [&] { click(arrow); }, "A,B,B1,B2,C"},
      {"the arrow again", [&] { click(arrow); }, "A,B,C"},
      {"the title", [&] { click(title("B")); }, "A,B,C"},
      {"Right", [&] { tester->sendKey(LogicalKeyboardKey::arrowRight); }, "A,B,B1,B2,C"},
      {"the arrow once expanded by key", [&] { click(arrow); }, "A,B,C"},
      {"Right again", [&] { tester->sendKey(LogicalKeyboardKey::arrowRight); }, "A,B,B1,B2,C"},
      {"Left", [&] { tester->sendKey(LogicalKeyboardKey::arrowLeft); }, "A,B,C"},
  };
  for (const Step& step : steps) {
    step.act();
    settle(300ms);
    EXPECT_EQ(rows(), step.rows) << step.name;
    EXPECT_TRUE(sidebar().focusNode(SidebarTabs::outline).hasFocus()) << step.name;
    EXPECT_FALSE(tree().editingNode()) << step.name;
  }
  EXPECT_EQ(selected(), "B");
}

// In Arabic a closed node's arrow points left, so Left opens it and Right
// closes it; neither key does the other's work.
TEST_F(OutlineContentsTest, InArabicLeftOpensAndRightCloses) {
  open(outline(), MyThemeManager::light(), ui::Locale("ar"));
  click(title("B"));
  settle(300ms);
  const std::pair<LogicalKeyboardKey, const char*> steps[] = {
      {LogicalKeyboardKey::arrowRight, "A,B,C"},
      {LogicalKeyboardKey::arrowLeft, "A,B,B1,B2,C"},
      {LogicalKeyboardKey::arrowLeft, "A,B,B1,B2,C"},
      {LogicalKeyboardKey::arrowRight, "A,B,C"},
  };
  for (const auto& [key, shown] : steps) {
    tester->sendKey(key);
    settle(300ms);
    EXPECT_EQ(rows(), shown);
  }
  EXPECT_EQ(selected(), "B");
}

TEST_F(OutlineContentsTest, ADoubleClickOnATitleGoesThereAndOpensOrClosesItWithoutRenaming) {
  open();
  const ui::Offset b = firstRect(title("B")).center();
  // First on the item while it is not selected, then on the selected item.
  for (const char* shown : {"A,B,B1,B2,C", "A,B,C"}) {
    tester->tapAt(b);
    tester->pump(100ms);
    tester->tapAt(b);
    settle(300ms);
    settle(300ms);
    EXPECT_EQ(selected(), "B");
    EXPECT_EQ(rows(), shown);
    EXPECT_FALSE(tree().editingNode()) << shown;
  }
  EXPECT_DOUBLE_EQ(viewport().documentPosition().dy, documentY(3, 0));
}

TEST_F(OutlineContentsTest, EscapeAndTabGiveTheKeyboardBackToTheDocument) {
  open();
  for (const LogicalKeyboardKey& key : {LogicalKeyboardKey::escape, LogicalKeyboardKey::tab}) {
    tester->tap(title("A"));
    settle(300ms);
    ASSERT_TRUE(sidebar().focusNode(SidebarTabs::outline).hasFocus());
    EXPECT_TRUE(tester->sendKey(key));
    settle();
    EXPECT_TRUE(tab->editor().focusNode().hasFocus()) << key.keyLabel();
  }
}

TEST_F(OutlineContentsTest, TheToolbarAndTheMenuAddRemoveAndRename) {
  open();
  tester->tap(title("A"));
  settle(300ms);
  press("Outline.Add");
  EXPECT_EQ(titles(), "A,Untitled,B[B1,B2],C");
  EXPECT_EQ(tree().editingNode(), node("Untitled")) << "an item without a title renames at once";
  tree().endEditing(true);
  settle(300ms);

  // The menu of a right click: the row is framed at once, the menu comes
  // later; each choice runs on the row clicked.
  struct Case {
    const char* intent;
    const char* row;
    const char* titles;
    bool renaming;
  };
  for (const Case& c : {Case{"OutlineRenameIntent", "B", "A,Untitled,B[B1,B2],C", true},
                        Case{"OutlineDeleteIntent", "C", "A,Untitled,B[B1,B2]", false}}) {
    SCOPED_TRACE(c.intent);
    host.clearReceived();
    host.reply("/PopupMenu", json{{"intent", c.intent}});
    tester->tapAt(firstRect(ui::find::byKey(ui::ValueKey(std::string("OutlineRow/") + c.row))).center(),
                  ui::kSecondaryButton);
    tester->pump();
    tester->pump();
    EXPECT_EQ(page().contextMenuTarget(), node(c.row));
    EXPECT_TRUE(tester->any(ui::find::byKey(ui::ValueKey(std::string("OutlineMenuFrame")))));
    EXPECT_TRUE(host.receivedNamed("/PopupMenu").empty());
    settle(OutlineContents::kMenuDelay);
    settle(300ms);
    ASSERT_EQ(host.receivedNamed("/PopupMenu").size(), 1u);
    const json items = host.receivedNamed("/PopupMenu")[0]["menu"]["items"];
    EXPECT_EQ(items.size(), 4u);
    EXPECT_EQ(titles(), c.titles);
    EXPECT_EQ(tree().editingNode() != nullptr, c.renaming);
    if (c.renaming) {
      EXPECT_EQ(tree().editingNode(), node(c.row));
      // The field keeps the keyboard once the menu has gone.
      EXPECT_EQ(ui::FocusManager::instance()->primaryFocus()->debugLabel(), "OutlineRename");
    }
    EXPECT_EQ(page().contextMenuTarget(), nullptr);
    EXPECT_FALSE(tester->any(ui::find::byKey(ui::ValueKey(std::string("OutlineMenuFrame")))));
    tree().endEditing(true);
    settle();
  }
  runUndo();
  EXPECT_EQ(titles(), "A,Untitled,B[B1,B2],C");
}

// The locator opens from the toolbar and from the menu on the row clicked;
// closed without a place, it changes nothing.
TEST_F(OutlineContentsTest, ACancelledLocatorChangesNothing) {
  open();
  tester->tap(title("A"));
  settle(300ms);
  // The locator's viewer opens a connection of its own, closed as it goes.
  testing::FakeEngine viewerEngine{messengers.host(), kConnection + 1};
  viewerEngine.replyLater("/Close");
  host.reply("/Connection.Create", json{{"connectionId", kConnection + 1}});
  const std::optional<Destination> before = node("C")->data().destination;
  const auto index = page().positionIndex().size();
  for (bool fromMenu : {false, true}) {
    SCOPED_TRACE(fromMenu ? "menu" : "toolbar");
    if (fromMenu) {
      host.reply("/PopupMenu", json{{"intent", "OutlineChangeDestinationIntent"}});
      tester->tapAt(firstRect(ui::find::byKey(ui::ValueKey(std::string("OutlineRow/C")))).center(), ui::kSecondaryButton);
      settle(OutlineContents::kMenuDelay);
      settle(300ms);
    } else {
      press("Outline.ChangeDestination");
    }
    ASSERT_TRUE(tester->any(ui::find::byType<PageLocator>()));
    tester->tap(ui::find::byWidgetPredicate([](const ui::Widget& w) {
      auto* button = dynamic_cast<const MyIconButton*>(&w);
      return button && button->args.debugLabel == "page_locator_close";
    }));
    settle(300ms);
    EXPECT_FALSE(tester->any(ui::find::byType<PageLocator>()));
    EXPECT_EQ(node("C")->data().destination, before);
    EXPECT_EQ(page().positionIndex().size(), index);
  }
}

TEST_F(OutlineContentsTest, AnItemFromTheSelectionLandsAfterTheItemCoveringItAndRenamesLater) {
  open();
  const json rects = json{{"2", json::array({json::array({40, 300, 200, 320}), json::array({30, 330, 180, 350})})}};
  const TextSelectionDetails details = TextSelectionDetails::fromJson(json{{"text", "x"}, {"rects", rects}});
  engine.replyLater("/Selection.GetDetails", json{{"details", {{"text", "  Results \n"}, {"rects", rects}}}});
  sidebar().setActiveTab(SidebarTabs::thumbs);
  settle(Sidebar::kPageTurnTime);
  tab->addOutlineItemWithCurrentSelection();
  settle(300ms);
  settle(300ms);
  ASSERT_EQ(titles(), "A,Results,B[B1,B2],C");
  EXPECT_EQ(sidebar().activeTab(), SidebarTabs::outline);
  const Destination expected{2, details.enclosedRect().topLeft(), 1.0, true};
  EXPECT_EQ(node("Results")->data().destination, expected);
  EXPECT_EQ(selected(), "Results");
  // Renamed once its row is in place, never the item selected before it.
  settle(OutlineContents::kRenameDelay);
  EXPECT_EQ(tree().editingNode(), node("Results"));
  EXPECT_TRUE(node("A"));
  tree().endEditing(true);
  settle();

  // Without a selection only the page opens.
  engine.replyLater("/Selection.GetDetails", json{{"details", {{"text", ""}, {"rects", json::object()}}}});
  tab->addOutlineItemWithCurrentSelection();
  settle(300ms);
  loop.advance(OutlineContents::kRenameDelay);
  settle();
  EXPECT_EQ(titles(), "A,Results,B[B1,B2],C");
  EXPECT_FALSE(tree().editingNode());
}

// In Arabic the rows are mirrored as a whole: each title starts right beside
// its expander, a child's title starts one indent further in, and a
// collapsed branch's arrow points at its title.
TEST_F(OutlineContentsTest, RowsReadFromTheExpanderInBothDirections) {
  const ui::Finder expander = ui::find::byKey(ui::ValueKey("OutlineExpand/B"));
  ui::Image english;
  ui::Rect englishBox;
  for (const char* language : {"en", "ar"}) {
    SCOPED_TRACE(language);
    const bool rtl = language == std::string("ar");
    tester->pumpWidget(ui::SizedBox::shrink());
    sidebar().setVisible(false);
    settle();
    open(outline(), MyThemeManager::light(), ui::Locale(language));
    tab->editor().focusNode().requestFocus();
    settle(300ms);

    // The collapsed arrow, as drawn: in Arabic the English one turned over.
    const ui::Image picture = tester->renderImage();
    const ui::Rect box = firstRect(expander);
    if (rtl)
      EXPECT_TRUE(testing::showsTurnedOver(english, englishBox, picture, box)) << "the arrow points away";
    english = picture;
    englishBox = box;

    tree().expand(node("B"));
    settle(300ms);
    const ui::Rect parent = firstRect(ui::find::text("B"));
    const ui::Rect child = firstRect(ui::find::text("B1"));
    const ui::Rect arrowBox = firstRect(expander);
    if (rtl) {
      EXPECT_EQ(parent.right, arrowBox.left);
      EXPECT_EQ(child.right, parent.right - OutlineContents::kIndentPerLevel);
    } else {
      EXPECT_EQ(parent.left, arrowBox.right);
      EXPECT_EQ(child.left, parent.left + OutlineContents::kIndentPerLevel);
    }
  }
}

// Pictures of the outline page and of its empty view in both themes, in the
// test's temporary folder; the probes check the selected row's fill.
TEST_F(OutlineContentsTest, DrawsInBothThemes) {
  struct Look {
    const char* name;
    ui::ThemeData theme;
  };
  for (const Look& look : {Look{"light", MyThemeManager::light()}, Look{"dark", MyThemeManager::dark()}}) {
    tester->pumpWidget(ui::SizedBox::shrink());
    sidebar().setVisible(false);
    settle();
    open(outline(), look.theme);
    tree().expand(node("B"));
    settle(300ms);
    // A place of its own for each look, so that the view moves each time.
    scrollTo(4, look.theme.brightness == ui::Brightness::dark ? 650 : 600);
    // Out of the keyboard's way, the selection takes its quiet colour.
    tab->editor().focusNode().requestFocus();
    settle(300ms);
    for (bool empty : {false, true}) {
      if (empty) {
        for (const char* item : {"A", "B", "C"}) {
          tree().deleteNode(node(item));
          settle(300ms);
          settle(300ms);
        }
      }
      const ui::Image picture = tester->renderImage();
      const std::string file = std::string("outline_") + (empty ? "empty_" : "") + look.name + ".png";
      EXPECT_TRUE(picture.savePng(kPictureFolder + file));
      EXPECT_EQ(tester->any(ui::find::byKey(ui::ValueKey(std::string("OutlineEmptyView")))), empty) << file;
      if (!empty) {
        const ui::Rect row = firstRect(ui::find::byKey(ui::ValueKey(std::string("OutlineRow/B1"))));
        EXPECT_EQ(picture.pixelAt(int(row.left) + 4, int(row.top) + 4), ui::Color(0xFF5A5A5A)) << file;
      }
    }
  }
}

}  // namespace
}  // namespace folivra
