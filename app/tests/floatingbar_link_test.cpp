// The link bar and its location dialog on the fake engine: what the dialog
// shows for a link, what it writes back when its popup goes, and what it
// refuses to write.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/open_url.h"
#include "controls/thumbnail.h"
#include "pdf/src/annotation/annotation_link.h"
#include "tests/support/floatingbar_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/temporary_folder_scope.h"
#include "ui/foundation/utf.h"
#include "ui/widgets/editable_text.h"
#include "ui/widgets/text_field.h"
#include "workspace/arena/floatingbar/link_actionbar.h"
#include "workspace/arena/floatingbar/location_editing_dialog.h"

namespace folivra::testing {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

// Pages count from 0 here, while the dialog's field counts from 1: page 4 is shown as "5". A
// fitted page as the tests expect it keeps the defaults x 0, y 0 and zoom 1.
json pageAction(int page, bool fit, double x = 0, double y = 0, double zoom = 1) {
  return {{"type", 1}, {"dest", {{"page", page}, {"fit", fit}, {"x", x}, {"y", y}, {"zoom", zoom}}}};
}

class LinkBarTest : public FloatingbarFixture {
 protected:
  // Two links to page 5 and one to a web address, on page 0 of ten pages.
  static constexpr std::int64_t kPageLink = 31, kWebLink = 32, kOtherPageLink = 33;
  static constexpr const char* kAddress = "https://example.org/a";

  LinkBarTest() {
    // The records are added before the viewport is opened and the container shown, so that the
    // links are there from the start.
    engine.addRecord(1, "ANNOTATION",
                     {{"id", kPageLink}, {"type", "Link"}, {"rect", {100, 150, 300, 170}}, {"A", pageAction(4, false, 10, 20)}});
    engine.addRecord(1, "ANNOTATION", {{"id", kWebLink},
                                       {"type", "Link"},
                                       {"rect", {100, 200, 300, 220}},
                                       {"A", {{"type", 2}, {"uri", kAddress}}}});
    engine.addRecord(1, "ANNOTATION",
                     {{"id", kOtherPageLink}, {"type", "Link"}, {"rect", {100, 250, 300, 270}}, {"A", pageAction(4, true)}});
    // Stands in for the interactive picker: it notes where it was asked to start and answers at
    // once with whatever `located` holds at that moment.
    LocationEditingDialog::setPlacePickerForTesting(
        [this](const ui::BuildContext&, Editor&, std::optional<Destination> start) {
          locatorStarts.push_back(start);
          return ui::Future<std::optional<Destination>>::fromValue(located);
        });
    // Addresses are collected in a list, so that no test opens a browser.
    setURLOpenerForTesting([this](const std::string& address) { opened.push_back(address); });
    openViewport(layout(std::vector<ui::Size>(10, kPortrait)));
    show();
  }
  ~LinkBarTest() override {
    // The widgets go first, while the members and both test hooks they may still use exist; the
    // loops then run what that has started. The hooks capture this fixture and outlive it unless
    // reset, so they are cleared last.
    if (tester) tester->pumpWidget(ui::SizedBox::shrink());
    runLoops();
    LocationEditingDialog::setPlacePickerForTesting(nullptr);
    setURLOpenerForTesting(nullptr);
  }

  // Opens the popup the way a user does, by selecting the link and tapping its button; the 300 ms
  // let it come up.
  void open(std::int64_t id) {
    select(id);
    tap(key(LinkActionbar::kPopupName));
    advance(milliseconds(300));
    ASSERT_TRUE(tester->any(ui::find::byType<LocationEditingDialog>()));
  }
  // The dialog's state exists only while the popup is open, so this may be called between open()
  // and close().
  LocationEditingDialogState& dialog() {
    return tester->state<LocationEditingDialogState>(ui::find::byType<LocationEditingDialog>());
  }
  // Popping the route is the moment at which the dialog writes its result, so tests look at
  // actionsSent() after this.
  void close() {
    ui::Navigator::pop(dialog().context());
    advance(milliseconds(300));
    ASSERT_FALSE(tester->any(ui::find::byType<LocationEditingDialog>()));
  }
  ui::EditableTextState& field(const char* name) {
    return *tester->state<ui::TextFieldState>(ui::find::byKey(key(name))).editableText();
  }
  // As the input method reports typing: the field's whole new text.
  void type(const char* name, const std::string& text) {
    // The caret goes to the end, counted in UTF-16 units and not in bytes, and the empty range
    // means that no composition is under way.
    field(name).updateEditingValue({ui::utf8ToUtf16(text), ui::TextSelection::collapsed(int(ui::utf8ToUtf16(text).size())),
                                    ui::TextRange::empty()});
    settle();
  }
  // The refusal shows only in the colour of the field's text, so that is what is read.
  bool pageFieldRefused() {
    const ui::TextField& shown = tester->widget<ui::TextField>(ui::find::byKey(key("LinkPageField")));
    return shown.args.style.color == MyThemeManager::kError;
  }
  // The "A" of every "/Update" sent for the link.
  std::vector<json> actionsSent(std::int64_t id) {
    std::vector<json> actions;
    for (const json& update : sentNamed("/Update"))
      if (update["id"] == id && update["props"].contains("A")) actions.push_back(update["props"]["A"]);
    return actions;
  }

  // Declared before the scope that points at it, so it is removed only after the temporary folder
  // has been put back.
  ScratchFolder scratch;
  // Where the pictures go: taken before the temporary folder is the scratch one.
  const std::string pictures = ::testing::TempDir();
  // The preview's thumbnails are written there.
  TemporaryFolderScope temporaryFolderScope{scratch.path()};
  std::optional<Destination> located;
  std::vector<std::optional<Destination>> locatorStarts;
  std::vector<std::string> opened;
};

TEST_F(LinkBarTest, APageLinkOpensOnItsPageWithItsPreviewAndAWebLinkOnItsAddress) {
  open(kPageLink);
  EXPECT_FALSE(dialog().web());
  EXPECT_EQ(dialog().pageField().text(), "5");
  // The field of the shown kind has the focus on opening: the page field here, the address field
  // for the web link below.
  EXPECT_TRUE(field("LinkPageField").focusNode().hasFocus());
  ASSERT_TRUE(tester->any(ui::find::byKey(key("LinkPreview"))));
  // The thumbnail's index counts from 0, so the "5" in the field goes with index 4.
  EXPECT_EQ(tester->widget<Thumbnail>(ui::find::byKey(key("LinkPreview"))).args.index, 4);
  EXPECT_FALSE(pageFieldRefused());
  close();
  EXPECT_TRUE(actionsSent(kPageLink).empty()) << "an unchanged destination is not sent";

  open(kWebLink);
  EXPECT_TRUE(dialog().web());
  EXPECT_EQ(dialog().addressField().text(), kAddress);
  EXPECT_EQ(dialog().pageField().text(), "");
  EXPECT_TRUE(field("LinkAddressField").focusNode().hasFocus());
  tap(key("LinkOpenAddress"));
  EXPECT_EQ(opened, std::vector<std::string>{kAddress});
  close();
  // Opening the address is not an edit, so closing still sends nothing.
  EXPECT_TRUE(actionsSent(kWebLink).empty());
}

TEST_F(LinkBarTest, OnlyAPageOfTheDocumentIsWrittenOtherTextLeavesTheLinkAndShowsAsAnError) {
  struct Case {
    const char* typed;
    // None means that the text is refused: it shows in the error colour and closing sends nothing.
    std::optional<json> written;
  };
  // Of ten pages, "10" is the last one taken and becomes page 9; "12" and "0" lie outside. The
  // thirty digits fit no built-in integer and must be refused like letters. A typed number writes
  // a fitted page and drops the link's old offset of 10, 20.
  const Case cases[] = {
      {"12", std::nullopt},  // ten pages
      {"abc", std::nullopt},
      {"0", std::nullopt},
      {"-3", std::nullopt},
      {"123456789012345678901234567890", std::nullopt},
      {"10", pageAction(9, true)},
      {"7", pageAction(6, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    open(kPageLink);
    clearSent();
    type("LinkPageField", c.typed);
    EXPECT_EQ(pageFieldRefused(), !c.written);
    close();
    const auto sent = actionsSent(kPageLink);
    if (c.written) {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0], *c.written);
    } else {
      EXPECT_TRUE(sent.empty());
    }
  }
}

TEST_F(LinkBarTest, ALocatedPlaceIsKeptUnlessAnotherNumberIsTyped) {
  located = Destination{.page = 2, .offset = {30, 40}, .zoom = 1.5, .fit = false};
  struct Case {
    const char* name;
    const char* typedAfter;  // none: closed right after locating
    json written;
  };
  // Closing sends the located place once more, with the same page and offset but a zoom of 1,
  // where the locator's own write carries 1.5. Typing "8" gives up the place altogether for page
  // 7, fitted.
  const Case cases[] = {{"closed at once", nullptr, pageAction(2, false, 30, 40)},
                        {"another number typed", "8", pageAction(7, true)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(kPageLink);
    clearSent();
    locatorStarts.clear();
    tap(key("LinkLocate"));
    ASSERT_EQ(locatorStarts.size(), 1u);
    // The picker starts from the link's present destination and not from nowhere.
    ASSERT_TRUE(locatorStarts[0].has_value());
    // The locator picks the place: the link goes there at once.
    EXPECT_EQ(actionsSent(kPageLink), std::vector<json>{pageAction(2, false, 30, 40, 1.5)});
    EXPECT_EQ(dialog().pageField().text(), "3");
    EXPECT_EQ(tester->widget<Thumbnail>(ui::find::byKey(key("LinkPreview"))).args.index, 2);
    // Cleared here so that the last check sees only what closing sends, without the locator's own
    // write.
    clearSent();
    if (c.typedAfter) type("LinkPageField", c.typedAfter);
    close();
    EXPECT_EQ(actionsSent(kPageLink), std::vector<json>{c.written});
  }
}

TEST_F(LinkBarTest, SwitchingToTheWebWritesTheAddressEvenAnEmptyOne) {
  struct Case {
    std::int64_t id;
    const char* address;
  };
  // The second case needs another link, since the first round has turned its link into a web link.
  // Its empty address is never typed, yet switching the kind alone is a change that gets written.
  for (const Case& c : {Case{kPageLink, "https://example.org/b"}, Case{kOtherPageLink, ""}}) {
    SCOPED_TRACE(c.address);
    open(c.id);
    clearSent();
    tap(key("Link to Web"));
    EXPECT_TRUE(dialog().web());
    EXPECT_EQ(dialog().pageField().text(), "5") << "kept while the other kind shows";
    if (*c.address) type("LinkAddressField", c.address);
    close();
    EXPECT_EQ(actionsSent(c.id), (std::vector<json>{{{"type", 2}, {"uri", c.address}}}));
  }
}

TEST_F(LinkBarTest, EnterInEitherFieldClosesThePopupAndWrites) {
  open(kPageLink);
  clearSent();
  type("LinkPageField", "3");
  // The input method's "done" action is what Enter amounts to. No close() follows, so the popup
  // has to go by itself, and its going writes the page.
  field("LinkPageField").performAction(ui::TextInputAction::done);
  advance(milliseconds(300));
  EXPECT_FALSE(tester->any(ui::find::byType<LocationEditingDialog>()));
  EXPECT_EQ(actionsSent(kPageLink), std::vector<json>{pageAction(2, true)});

  open(kWebLink);
  clearSent();
  // The address need not be a web one: it is written as typed.
  type("LinkAddressField", "mailto:someone@example.org");
  field("LinkAddressField").performAction(ui::TextInputAction::done);
  advance(milliseconds(300));
  EXPECT_FALSE(tester->any(ui::find::byType<LocationEditingDialog>()));
  EXPECT_EQ(actionsSent(kWebLink), (std::vector<json>{{{"type", 2}, {"uri", "mailto:someone@example.org"}}}));
}

TEST_F(LinkBarTest, ALinkSelectedForEditingOpensItsPopupByItselfOnce) {
  auto link = element(kPageLink);
  ui::unawaited(editor->select(link));
  runLoops();
  // No button is tapped: starting to edit the selected link is what has to open the popup.
  editor->startEditSelectedElement();
  settle();
  advance(milliseconds(300));
  ASSERT_TRUE(tester->any(ui::find::byType<LocationEditingDialog>()));
  close();
  // Editing ends and starts again: the bar rebuilds but opens nothing.
  ui::unawaited(editor->endEditSelectedElement());
  settle();
  // The same link is still selected, so opening by itself is limited to once for this selection
  // and not once for each start of editing.
  editor->startEditSelectedElement();
  settle();
  advance(milliseconds(300));
  EXPECT_FALSE(tester->any(ui::find::byType<LocationEditingDialog>()));
  EXPECT_TRUE(shows(ui::ValueKey(kPageLink)));
}

TEST_F(LinkBarTest, RemoveDeletesTheLink) {
  select(kWebLink);
  // Drops what selecting has sent before the button is tapped.
  clearSent();
  tap(key("FLTB.Link.Delete"));
  settle();
  const auto deletes = sentNamed("/Delete");
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(deletes[0]["id"], kWebLink);
  EXPECT_FALSE(shows(ui::ValueKey(kWebLink)));
}

}  // namespace
}  // namespace folivra::testing

namespace folivra::testing {
namespace {

TEST_F(LinkBarTest, TheBarAndBothKindsOfTheDialogAreDrawnInEitherWindowBrightness) {
  for (Brightness brightness : {Brightness::light, Brightness::dark}) {
    window->brightnessNotifier().setValue(brightness);
    const std::string theme = brightness == Brightness::dark ? "dark" : "light";
    SCOPED_TRACE(theme);
    ui::unawaited(editor->select(nullptr));
    // Starts each round without a bar, so the one measured and drawn next is built for the new
    // brightness.
    settle();
    select(kPageLink);
    const ui::Rect bar = tester->getRect(ui::find::byKey(ui::ValueKey(kPageLink)));
    ui::Image picture = tester->renderImage();
    // Ten to the right and three below the bar's top left corner lies on the card itself.
    EXPECT_EQ(picture.pixelAt(int(bar.left) + 10, int(bar.top) + 3), MyOverlayTheme::forWindow(brightness).barColor);
    EXPECT_TRUE(picture.savePng(pictures + "issue-84-link-bar-" + theme + ".png"));

    tap(key(LinkActionbar::kPopupName));
    advance(milliseconds(300));
    EXPECT_TRUE(tester->saveImage(pictures + "issue-84-link-dialog-page-" + theme + ".png"));
    // The chosen kind is drawn on the accent colour.
    const ui::Rect chosen = tester->getRect(ui::find::byKey(key("Link to Page")));
    // Three inside the left edge at mid height, which keeps the sampled point away from the label.
    EXPECT_EQ(tester->renderImage().pixelAt(int(chosen.left) + 3, int(chosen.center().dy)), MyThemeManager::kAccent);
    tap(key("Link to Web"));
    EXPECT_TRUE(tester->saveImage(pictures + "issue-84-link-dialog-web-" + theme + ".png"));
    // Back to the page kind, nothing typed: the link stays a page link for the next round.
    tap(key("Link to Page"));
    close();
    // Switching to the web and back leaves the destination as it was, so nothing is sent.
    EXPECT_TRUE(actionsSent(kPageLink).empty());
    clearSent();
  }
}

}  // namespace
}  // namespace folivra::testing
