// The read-only viewer and the page locator over a document tab on the fake
// engine: the tab's document on connection 7, the viewer's own on 8. The
// screens run on the tester's virtual clock.

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/page.h"
#include "pdf/src/viewport.h"
#include "test_paths.h"
#include "tests/support/document_dialog_fixture.h"
#include "ui/services/logical_keyboard_key.h"
#include "ui/testing/qt_window_input.h"
#include "ui/widgets/editable_text.h"
#include "ui/widgets/text_editing_controller.h"
#include "workspace/arena/page_locator.h"
#include "workspace/arena/viewer.h"

namespace folivra {
namespace {

using nlohmann::json;

ui::Future<void> keepResult(ui::Future<std::optional<Destination>> picking,
                            std::shared_ptr<std::optional<std::optional<Destination>>> result) {
  *result = co_await picking;
}

class ViewerFixture : public testing::DocumentDialogFixture {
 protected:
  static constexpr int kViewerConnection = kConnection + 1;

  ViewerFixture() { viewerEngine.replyLater("/Close"); }
  // The viewer's connection closes while its engine is still there.
  ~ViewerFixture() override {
    if (!tester) return;
    tester->pumpWidget(ui::SizedBox::shrink());
    settle();
  }

  // A tab of `pages` pages, its fifth page the most visible when it has one.
  void openDocument(std::size_t pages = 10) {
    openTab(makeFile("report.pdf", 10));
    deliver(layout(std::vector<ui::Size>(pages, kPortrait)));
    if (pages > 4) view().goToPage(4);
  }
  std::shared_ptr<Editor> backend() { return {tab().shared_from_this(), &tab().editor()}; }
  PDFViewport& view() const { return *tab().viewport(); }

  // The viewer's document opens with `pages` pages and gets its first frame.
  void loadViewer(Editor& viewer, std::size_t pages = 10) {
    viewerEngine.send(layout(std::vector<ui::Size>(pages, kPortrait)));
    settle();
    ASSERT_TRUE(viewer.success());
    viewerEngine.sendFrame({{"pixelRatio", 1.0}, {"zoom", viewerView(viewer).zoom()}, {"x", 0.0}, {"y", 0.0},
                            {"extra", {{"spaceLeft", 0.0}, {"spaceTop", 0.0}}}});
    settle();
  }
  static PDFViewport& viewerView(const Editor& viewer) { return *dynamic_cast<PDFViewport*>(viewer.viewport()); }
  static json startState(const Editor& viewer) { return json::parse(viewer.initialViewportState()); }
  // The window point `offset` from the top-left corner of page `index` of the viewer.
  static ui::Offset onPage(const Editor& viewer, int index, ui::Offset offset) {
    return viewerView(viewer).pageToGlobal(offset, *viewer.document().pages().at(index));
  }

  testing::FakeEngine viewerEngine{messengers.host(), kViewerConnection};
};

class PDFViewerTest : public ViewerFixture {
 protected:
  void showViewer(std::optional<Destination> destination) {
    controller = std::make_shared<PDFViewerController>(backend(), destination,
                                                       [this](int page) { reportedPages.push_back(page); });
    tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
    tester->pumpWidget(testing::withAppTexts(
        ui::Theme({.data = MyThemeManager::light(), .child = PDFViewer(controller)})));
    turnBothLoops();
  }
  Editor& viewer() const { return *controller->editor(); }

  std::shared_ptr<PDFViewerController> controller;
  std::vector<int> reportedPages;
};

// Where the viewer starts, in the zoomed pixels of the saved states: the
// destination's point on its page (the page held to the document), else
// where the document's own view stands; fitted to the width.
TEST_F(PDFViewerTest, StartsAtTheDestinationHeldToThePagesOrWhereTheDocumentStands) {
  struct Case {
    const char* name;
    std::size_t pages;
    std::optional<Destination> destination;
    int page;  // -1: the document's own position
  };
  for (const Case& c : {
           Case{"beyond the last page", 3, Destination{.page = 9, .offset = {10, 20}}, 2},
           Case{"before the first page", 3, Destination{.page = -4, .offset = {10, 20}}, 0},
           Case{"no destination", 10, std::nullopt, -1},
           Case{"no pages", 0, Destination{.page = 1, .offset = {10, 20}}, -1},
       }) {
    openDocument(3);
    view().setZoom(1.5);
    view().goToPage(1);
    if (c.pages != 3) deliver(layout(std::vector<ui::Size>(c.pages, kPortrait)));
    ASSERT_EQ(tab().editor().document().pages().size(), c.pages) << c.name;
    const ui::Offset documentAt = view().position();
    showViewer(c.destination);
    const json state = startState(viewer());
    ui::Offset expected = documentAt;
    if (c.page >= 0) {
      const PDFPage& page = *tab().editor().document().pages().at(c.page);
      expected = PDFViewport::pageToDocument({10, 20}, page) * 1.5;
    }
    EXPECT_EQ(state["position"], json::array({expected.dx, expected.dy})) << c.name;
    EXPECT_EQ(state["zoom"], 1.5) << c.name;
    EXPECT_EQ(state["fit"], "fitWidth") << c.name;
    EXPECT_EQ(state["twoUpView"], false) << c.name;
    EXPECT_TRUE(viewer().isReadOnly());
    EXPECT_EQ(viewer().backend(), &tab().editor());
  }
}

TEST_F(PDFViewerTest, AClickOnAPageGivesThePlaceOnItAndBesideThePagesNothing) {
  openDocument();
  showViewer(std::nullopt);
  EXPECT_FALSE(controller->getDestination({100, 100})) << "nothing before the viewer's document has loaded";
  loadViewer(viewer());
  struct Case {
    ui::Offset onSecondPage;
    bool found;
  };
  for (const Case& c : {Case{{10, 20}, true}, Case{{400, 1000}, true}, Case{{1, 1}, false},
                        Case{{kPortrait.width + 8, 100}, false}, Case{{100, kPortrait.height + 8}, false}}) {
    std::optional<Destination> destination = controller->getDestination(onPage(viewer(), 1, c.onSecondPage));
    ASSERT_EQ(destination.has_value(), c.found) << c.onSecondPage.dx << "," << c.onSecondPage.dy;
    if (!destination) continue;
    EXPECT_EQ(destination->page, 1);
    EXPECT_NEAR(destination->offset.dx, c.onSecondPage.dx, 1e-9);
    EXPECT_NEAR(destination->offset.dy, c.onSecondPage.dy, 1e-9);
    EXPECT_EQ(destination->zoom, 1);
    EXPECT_TRUE(destination->fit);
  }
}

// The viewer shows the file as last saved: after pages left the open
// document, a click on a page it no longer has gives nothing, which would
// otherwise become a destination the document cannot save.
TEST_F(PDFViewerTest, AClickOnAPageTheDocumentNoLongerHasGivesNothing) {
  openDocument(3);
  showViewer(std::nullopt);
  loadViewer(viewer(), 4);
  for (int index : {2, 3}) {
    std::optional<Destination> destination = controller->getDestination(onPage(viewer(), index, {10, 20}));
    EXPECT_EQ(destination.has_value(), index < 3) << "page " << index;
  }
}

// The viewer's own connection goes with it; the document's own stays. (A
// viewer gone before its connection exists leaves it to its editor, which
// closes a connection that arrives after its close.)
TEST_F(PDFViewerTest, EndingTheViewerClosesItsConnectionOnly) {
  openDocument();
  showViewer(std::nullopt);
  loadViewer(viewer());
  controller->goTo(6);
  ASSERT_FALSE(reportedPages.empty());
  EXPECT_EQ(reportedPages.back(), 6);
  tester->pumpWidget(ui::SizedBox::shrink());
  settle();
  EXPECT_EQ(viewerEngine.receivedNamed("/Close").size(), 1u);
  EXPECT_TRUE(engine.receivedNamed("/Close").empty());
  EXPECT_EQ(tab().editor().frontend(), nullptr);
  EXPECT_EQ(view().mostVisiblePage(), 4) << "the document's view stays";
}

class PageLocatorTest : public ViewerFixture {
 protected:
  // The locator over a plain dialog, over a tab of ten pages.
  void open(std::optional<Destination> destination = std::nullopt, ui::ThemeData theme = MyThemeManager::light()) {
    openDocument();
    picked = std::make_shared<std::optional<std::optional<Destination>>>();
    showOver(
        [&](ui::BuildContext& context) {
          ui::unawaited(showMyDialog<bool>(ui::SizedBox::expand(), context, {.debugLabel = "below"}));
          ui::unawaited(keepResult(showPageLocatorDialog(context, backend(), destination), picked));
        },
        std::move(theme));
  }
  bool locatorShown() const { return tester->any(ui::find::byType<PageLocator>()); }
  PageLocatorState& state() const { return tester->state<PageLocatorState>(ui::find::byType<PageLocator>()); }
  Editor& viewer() const { return *state().viewerController().editor(); }
  ui::Offset viewerCentre() const { return tester->getCenter(ui::find::byType<PDFViewer>()); }
  std::string pageShown() const { return state().pageField().text(); }
  double viewerTop() const { return viewerView(viewer()).position().dy; }

  std::shared_ptr<std::optional<std::optional<Destination>>> picked;
};

// A destination's page is shown as the viewer starts on it: held to the
// document's pages.
TEST_F(PageLocatorTest, ShowsTheDestinationsPageElseTheDocumentsAndFollowsTheViewer) {
  for (auto [page, shown] : {std::pair{5, "6"}, std::pair{INT_MAX, "10"}, std::pair{-4, "1"}}) {
    open(Destination{.page = page, .offset = {0, 0}});
    EXPECT_EQ(pageShown(), shown) << page;
    EXPECT_TRUE(shows("10"));
  }
  open();
  EXPECT_EQ(pageShown(), "5");
  loadViewer(viewer());
  state().viewerController().goTo(7);
  tester->pump();
  EXPECT_EQ(pageShown(), "8");
}

TEST_F(PageLocatorTest, PressesNeverReachTheViewerWhileTheWheelDragsAndArrowsScrollIt) {
  open();
  loadViewer(viewer());
  viewerEngine.clearReceived();
  double top = viewerTop();
  tester->scrollAt(viewerCentre(), {0, 100});
  settle();
  EXPECT_DOUBLE_EQ(viewerTop(), top + 100);

  for (auto [key, meta, down] : {std::tuple{ui::LogicalKeyboardKey::arrowDown, false, true},
                                 std::tuple{ui::LogicalKeyboardKey::arrowDown, true, true},
                                 std::tuple{ui::LogicalKeyboardKey::arrowUp, false, false}}) {
    top = viewerTop();
    EXPECT_TRUE(tester->sendKey(key, {.meta = meta}));
    settle();
    EXPECT_EQ(viewerTop() > top, down) << meta;
    EXPECT_NE(viewerTop(), top) << meta;
  }

  ui::TestGesture gesture = tester->startGesture(viewerCentre());
  settle();
  EXPECT_TRUE(viewerEngine.receivedNamed("/Input").empty()) << "the press stays with the locator";
  gesture.moveBy({0, -30});
  settle();
  EXPECT_EQ(viewerEngine.receivedNamed("/Input").size(), 1u) << "a drag goes to the viewer";
  EXPECT_TRUE(locatorShown());
}

// Of a double click's two releases the first decides; the locator closes
// once and the dialog under it stays.
TEST_F(PageLocatorTest, ADoubleClickClosesOnceWithTheFirstReleasesPlace) {
  open();
  loadViewer(viewer());
  const ui::Offset first = onPage(viewer(), 0, {100, 200});
  const ui::Offset second = onPage(viewer(), 0, {300, 400});
  const std::optional<Destination> expected = state().viewerController().getDestination(first);
  ASSERT_TRUE(expected);
  tester->tapAt(first);
  tester->tapAt(second);
  tester->pump(PageLocator::kCloseDelay / 2);
  EXPECT_TRUE(locatorShown()) << "the ripple shows meanwhile";
  tester->pump(PageLocator::kCloseDelay / 2);
  settle();
  EXPECT_FALSE(locatorShown());
  ASSERT_TRUE(picked->has_value());
  EXPECT_EQ(**picked, expected);
  EXPECT_EQ(tester->count(ui::find::byType<MyDialog>()), 1) << "the dialog under the locator stays";
  EXPECT_EQ(viewerEngine.receivedNamed("/Close").size(), 1u);
  EXPECT_TRUE(engine.receivedNamed("/Close").empty());
}

TEST_F(PageLocatorTest, AClickBesideThePagesOrTheCloseButtonGivesNothing) {
  open();
  loadViewer(viewer());
  tester->tapAt(onPage(viewer(), 0, {1, 1}));
  tester->pump(PageLocator::kCloseDelay);
  settle();
  ASSERT_TRUE(picked->has_value());
  EXPECT_EQ(**picked, std::nullopt);

  open();
  tester->tap(ui::find::byType<MyIconButton>());
  settle();
  ASSERT_TRUE(picked->has_value());
  EXPECT_EQ(**picked, std::nullopt);
  EXPECT_FALSE(locatorShown());
}

TEST_F(PageLocatorTest, APageNumberOutsideTheDocumentLeavesTheViewer) {
  open();
  loadViewer(viewer());
  tester->tap(ui::find::byType<ui::EditableText>());
  settle();
  for (auto [text, page] : {std::pair{"0", 4}, std::pair{"11", 4}, std::pair{"99999999999999999999", 4},
                            std::pair{"x", 4}, std::pair{"3", 2}}) {
    viewerView(viewer()).goToPage(4);
    settle();
    typeInto(0, text);
    tester->state<ui::EditableTextState>(ui::find::byType<ui::EditableText>()).performAction(ui::TextInputAction::done);
    settle();
    EXPECT_EQ(viewerView(viewer()).mostVisiblePage(), page) << text;
  }
  EXPECT_EQ(pageShown(), "3");
  EXPECT_TRUE(locatorShown());
}

// Typed by keys as the window gets them: the click that gives the field
// the focus selects its number, and Enter leaves the focus in the field,
// whether the viewer took the number or not, with the number it shows
// selected, so that each number typed replaces the one shown at once.
TEST_F(PageLocatorTest, EnterKeepsTheFocusForTheNextNumber) {
  open();
  loadViewer(viewer());
  ui::QtWindowInput input{*tester};
  input.click(tester->getCenter(ui::find::byType<ui::EditableText>()));
  settle();
  auto& field = tester->state<ui::EditableTextState>(ui::find::byType<ui::EditableText>());
  ASSERT_TRUE(field.hasFocus());
  for (auto [typed, page] : {std::pair{"3", 2}, std::pair{"11", 2}, std::pair{"7", 6}}) {
    input.type(typed);
    input.press(Qt::Key_Return, Qt::NoModifier, "\r");
    settle();
    EXPECT_EQ(viewerView(viewer()).mostVisiblePage(), page) << typed;
    EXPECT_TRUE(field.hasFocus()) << typed;
  }
}

TEST_F(PageLocatorTest, PicturesInBothThemes) {
  for (auto [name, theme] : {std::pair{"light", MyThemeManager::light()}, std::pair{"dark", MyThemeManager::dark()}}) {
    open(std::nullopt, theme);
    loadViewer(viewer());
    EXPECT_TRUE(tester->saveImage(std::string(test_paths::buildDir()) + "/page_locator_" + name + ".png"));
  }
}

}  // namespace
}  // namespace folivra
