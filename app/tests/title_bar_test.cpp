// The title bar in the band of a window over a fake host: its drag areas,
// caption buttons, new-tab slot, document controls and search history.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "controls/search_text_field.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "prefs.h"
#include "search_history.h"
#include "tests/support/title_band_fixture.h"
#include "top_band/titlebar.h"
#include "top_band/top_band.h"
#include "top_band/window_buttons.h"
#include "ui/rendering/editable.h"
#include "ui/widgets/editable_text.h"

namespace folivra {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class TitleBarTest : public testing::TitleBandFixture {
 protected:
  // The predicate keeps its own copy of the label, since the finder runs it later, when the
  // caller's string may be gone.
  static ui::Finder labelled(const std::string& label) {
    return ui::find::byWidgetPredicate([label](const ui::Widget& widget) {
      auto* button = dynamic_cast<const MyIconButton*>(&widget);
      return button && button->args.debugLabel == label;
    });
  }
  ui::Rect titlebar() { return tester.getRect(ui::find::byType<Titlebar>()); }
  // A free stretch of the bar, right of the view options button.
  ui::Offset dragArea() {
    // The position is worked out anew on each call, so it follows the button when the layout
    // changes.
    const ui::Rect options = tester.getRect(labelled("ViewOptions"));
    return {options.right + 20, titlebar().center().dy};
  }
  // The window requests among those the host received, by name.
  std::vector<std::string> windowRequests() {
    // Other requests, such as the title bar heights, are left out, so a test can compare the whole
    // list. A move is recorded with its phase, as in "/Window.Move start", because start and
    // update share one request name.
    std::vector<std::string> names;
    for (const json& request : host.received()) {
      const std::string name = request["_name"];
      if (name == "/Window.Move") {
        names.push_back(name + " " + request["phase"].get<std::string>());
      } else if (name == "/Window.Zoom" || name == "/Window.ShowSystemMenu") {
        names.push_back(name);
      }
    }
    return names;
  }
  // A press is down and up on one spot. The loop then runs until idle so that the request has
  // reached the fake host before the caller looks.
  void press(ui::Offset at, int buttons = ui::kPrimaryButton,
             ui::PointerDeviceKind kind = ui::PointerDeviceKind::mouse) {
    ui::TestGesture gesture = tester.startGesture(at, kind, buttons);
    gesture.up();
    tester.loop().runUntilIdle();
  }
  // A button counts as disabled when it has no onPressed callback. The label must match a button
  // in the tree.
  bool enabledButton(const std::string& label) {
    return tester.widget<MyIconButton>(labelled(label)).args.onPressed != nullptr;
  }
};

TEST_F(TitleBarTest, PressesOnADragAreaMoveZoomOrOpenTheSystemMenu) {
  struct Case {
    const char* name;
    std::vector<std::chrono::milliseconds> at;  // press times, from the first
    int buttons;
    ui::PointerDeviceKind kind;
    std::vector<std::string> sent;
  };
  // The first two cases fix the limit for a double press: 250 ms apart zooms, 300 ms apart starts
  // a second move. In the third, the press at 400 ms comes just 200 ms after the one before, yet
  // starts a move, because a zoom uses up both of its presses. A middle press sends none of the
  // listed requests.
  const std::vector<Case> cases{
      {"250 ms apart",
       {0ms, 250ms},
       ui::kPrimaryButton,
       ui::PointerDeviceKind::mouse,
       {"/Window.Move start", "/Window.Zoom"}},
      {"300 ms apart",
       {0ms, 300ms},
       ui::kPrimaryButton,
       ui::PointerDeviceKind::mouse,
       {"/Window.Move start", "/Window.Move start"}},
      {"0, 200 and 400 ms",
       {0ms, 200ms, 400ms},
       ui::kPrimaryButton,
       ui::PointerDeviceKind::mouse,
       {"/Window.Move start", "/Window.Zoom", "/Window.Move start"}},
      {"a touch is a primary press",
       {0ms, 100ms},
       0,
       ui::PointerDeviceKind::touch,
       {"/Window.Move start", "/Window.Zoom"}},
      {"secondary", {0ms}, ui::kSecondaryButton, ui::PointerDeviceKind::mouse, {"/Window.ShowSystemMenu"}},
      {"middle", {0ms}, ui::kMiddleButton, ui::PointerDeviceKind::mouse, {}},
  };
  start(documents({"a.pdf"}));
  for (const Case& c : cases) {
    tester.pump(1s);  // well past any earlier press
    host.clearReceived();
    std::chrono::milliseconds last = 0ms;
    for (std::chrono::milliseconds t : c.at) {
      // pump takes a step rather than a point in time, so the difference is passed: presses at 0,
      // 200 and 400 ms become steps of 0, 200 and 200 ms.
      tester.pump(t - last);
      last = t;
      press(dragArea(), c.buttons, c.kind);
    }
    EXPECT_EQ(windowRequests(), c.sent) << c.name;
  }
}

TEST_F(TitleBarTest, ADragMovesTheWindowUntilThePointerIsReleased) {
  start(documents({"a.pdf"}));
  tester.pump(1s);
  host.clearReceived();
  ui::TestGesture gesture = tester.startGesture(dragArea());
  gesture.moveBy({30, 5});
  gesture.moveBy({30, 5});
  gesture.up();
  tester.loop().runUntilIdle();
  // The press gives the start and each moveBy one update. Releasing the pointer adds no request to
  // the list, and the drag never turns into a zoom.
  EXPECT_EQ(windowRequests(),
            (std::vector<std::string>{"/Window.Move start", "/Window.Move update", "/Window.Move update"}));
}

TEST_F(TitleBarTest, CaptionButtonColoursByThemeAndHover) {
  struct Case {
    const char* name;
    bool hovered, isClose, dark;
    ui::Color background, glyph;
  };
  // Hovering the close button gives the same two colours in both themes, while the minimise
  // button's hover background differs between them. In the light theme the hovered close button is
  // the one case listed with a 0xFFFFFFFF glyph.
  for (const Case& c : {
           Case{"light, resting", false, false, false, ui::Color{0x00000000}, ui::Color{0xDE000000}},
           Case{"light, minimise hovered", true, false, false, ui::Color{0x1F000000}, ui::Color{0xDE000000}},
           Case{"dark, minimise hovered", true, false, true, ui::Color{0x1AFFFFFF}, ui::Color{0xFFFFFFFF}},
           Case{"light, close hovered", true, true, false, ui::Color{0xFFC42B1C}, ui::Color{0xFFFFFFFF}},
           Case{"dark, close hovered", true, true, true, ui::Color{0xFFC42B1C}, ui::Color{0xFFFFFFFF}},
           Case{"dark, close resting", false, true, true, ui::Color{0x00000000}, ui::Color{0xFFFFFFFF}},
       }) {
    // Both colours come from static functions of the three flags, so no window has to be started.
    EXPECT_EQ(CaptionButton::backgroundColor(c.hovered, c.isClose, c.dark), c.background) << c.name;
    EXPECT_EQ(CaptionButton::glyphColor(c.hovered, c.isClose, c.dark), c.glyph) << c.name;
  }
}

TEST_F(TitleBarTest, CaptionButtonsSendTheirRequestsAndFollowTheMaximisedFlag) {
  start(documents({"a.pdf"}));
  // The icons are read from the widgets in the tree on every call, so the list shows the current
  // state; index 1 is the button that changes between maximize and restore.
  auto captionIcons = [&] {
    std::vector<std::string> names;
    for (ui::Element* element : tester.elements(ui::find::byType<CaptionButton>())) {
      names.push_back(static_cast<const CaptionButton&>(element->widget()).args.icon);
    }
    return names;
  };
  EXPECT_EQ(captionIcons(), (std::vector<std::string>{"window-minimize", "window-maximize", "window-close"}));
  // However narrow the window, the buttons are drawn 4 px in from the bar's
  // right end, and a tap where they are drawn reaches them.
  for (const double width : {1000.0, 560.0, 420.0, 240.0}) {
    SCOPED_TRACE(width);
    tester.setSurfaceSize({width, 600});
    tester.pump();
    const ui::Rect buttons = tester.getRect(ui::find::byType<WindowButtons>());
    // The right edge is compared exactly, so at 240 px wide the buttons must still end at 236 and
    // keep their full width.
    EXPECT_EQ(buttons.right, width - 4);
    EXPECT_EQ(buttons.width(), WindowButtons::kWidth);
    // Clearing for every width makes the expected count of one mean one request from this round's
    // tap.
    host.clearReceived();
    // The taps land 23 and 69 px from the left end of the group, on its first and second buttons,
    // at y = 26, the middle of the 52 px bar. The close button is not tapped.
    tester.tapAt({buttons.left + 23, 26});
    tester.tapAt({buttons.left + 69, 26});
    tester.loop().runUntilIdle();
    EXPECT_EQ(host.receivedNamed("/Window.Minimize").size(), 1u);
    EXPECT_EQ(host.receivedNamed("/Window.Zoom").size(), 1u);
  }

  // The flag is set straight on the window's notifier, without a message from the host; the pump
  // then rebuilds the button with its other icon.
  window->maximized().setValue(true);
  tester.pump();
  EXPECT_EQ(captionIcons()[1], "window-restore");
  window->maximized().setValue(false);
  tester.pump();
  EXPECT_EQ(captionIcons()[1], "window-maximize");
}

TEST_F(TitleBarTest, TheNewTabSlotIsTheButtonWithOneTabAndADragAreaWithTwo) {
  start(documents({"a.pdf"}));
  // The strip's button carries the same "NewTab" label, so the lower edge decides: the one that
  // ends within kTitlebarHeight is the title bar's. An empty result means that the slot holds no
  // button.
  auto newTabInTitlebar = [&] {
    for (ui::Element* element : tester.elements(labelled("NewTab"))) {
      const ui::Rect rect = tester.getRect(
          ui::find::byElementPredicate([element](const ui::Element& e) { return &e == element; }));
      if (rect.bottom <= TopBand::kTitlebarHeight) return std::optional<ui::Rect>(rect);
    }
    return std::optional<ui::Rect>();
  };
  const std::optional<ui::Rect> plus = newTabInTitlebar();
  // The test stops here when there is no button, since the rectangle is dereferenced below.
  ASSERT_TRUE(plus);
  EXPECT_GT(plus->left, tester.getRect(ui::find::text("Tools")).right)
      << "right of the tools, before the search";

  tabs().openHome();
  settle();
  EXPECT_FALSE(newTabInTitlebar());
  // The slot became a drag area: a press there moves the window.
  tester.pump(1s);
  host.clearReceived();
  // The button is gone by now; its centre, measured while there was one tab, still marks the slot,
  // and 26 is half the bar's height.
  press({plus->center().dx, 26});
  EXPECT_EQ(windowRequests(), std::vector<std::string>{"/Window.Move start"});
}

TEST_F(TitleBarTest, DocumentControlsWaitForALoadedDocument) {
  // A document tab exists from the start but Home is selected, so the controls must depend on the
  // current tab and not on there being a document somewhere.
  start(json::array(
      {json{{"type", "home"}, {"selected", true}}, json{{"type", "workspace"}, {"url", "a.pdf"}}}));
  EXPECT_FALSE(enabledButton("ViewOptions"));
  EXPECT_FALSE(enabledButton("ToggleSidebar"));
  // The application menu needs no document, so it is enabled on Home too.
  EXPECT_TRUE(enabledButton("app_menu"));

  tabs().select(tab(1));
  settle();
  EXPECT_TRUE(enabledButton("ViewOptions"));
  EXPECT_TRUE(enabledButton("ToggleSidebar"));

  // The page organizer takes them away again.
  static_cast<testing::FakeWorkspace&>(*tab(1)).editingPages.setValue(true);
  settle();
  EXPECT_FALSE(enabledButton("ViewOptions"));
  EXPECT_FALSE(enabledButton("ToggleSidebar"));
}

// The narrow search field's placeholder in every language: whole where it
// fits, else ending in an ellipsis, and never beyond the field's text area.
TEST_F(TitleBarTest, TheSearchPlaceholderFitsOrEndsInAnEllipsisInEveryLanguage) {
  start(documents({"a.pdf"}));
  // This records whether any language was cut at all. If every placeholder fitted, the ellipsis
  // checks would never run and the test would prove nothing about them.
  bool someCut = false;
  for (const ui::Locale& locale : supportedLocales()) {
    Prefs::instance().setLocale(locale);
    settle();
    const std::string placeholder(lookupAppLocalizations(locale)->search());
    // The render object is looked up again for every language, after the tree has settled, so no
    // reference is kept across a rebuild.
    const ui::RenderEditable& box =
        *tester.state<ui::EditableTextState>(ui::find::byType<ui::EditableText>()).renderEditable();
    const ui::TextPainter& hint = box.hintPainter();
    const std::string shown = hint.visibleText();
    const std::string what = locale.toLanguageTag() + " " + placeholder;
    // The field keeps its width in every language, so a long placeholder has to be cut and can't
    // push the field wider.
    EXPECT_EQ(tester.getRect(ui::find::byType<MySearchTextField>()).width(), Titlebar::kSearchFieldWidth)
        << what;
    EXPECT_LE(hint.width(), box.size().width) << what;
    if (shown != placeholder) {
      someCut = true;
      // The test stops if the ellipsis is missing, since the next check removes its bytes from the
      // end without looking.
      ASSERT_TRUE(shown.ends_with("\u2026")) << what << ": " << shown;
      // What stands before the ellipsis must be the beginning of the full text. The length is
      // taken in bytes, and U+2026 has three in UTF-8, so a shown "Sear…" of 7 bytes leaves the 4
      // of "Sear".
      EXPECT_TRUE(placeholder.starts_with(shown.substr(0, shown.size() - std::string("\u2026").size())))
          << what;
    }
  }
  EXPECT_TRUE(someCut) << "the field is narrow: some language needs the ellipsis";
}

TEST_F(TitleBarTest, TheSearchHistoryPopupListsTheTextsAndClearsThem) {
  // Home is the only tab, so the popup is tried throughout without a document to search.
  start(json::array({json{{"type", "home"}, {"selected", true}}}));
  const ui::Rect field = tester.getRect(ui::find::byType<MySearchTextField>());
  EXPECT_EQ(field.width(), Titlebar::kSearchFieldWidth);
  auto openHistory = [&] {
    // The magnifier at the field's left end opens it, on a Home tab too.
    tester.tapAt({field.left + 14, field.center().dy});
    settle();
  };
  openHistory();
  EXPECT_TRUE(tester.any(ui::find::text("( empty )")));
  EXPECT_TRUE(tester.any(ui::find::text("Clear Search History")));
  tester.tapAt({1, 590});  // dismissed
  settle();

  // The two additions are started in this order and finished by the settle below; the order
  // decides which text is listed first.
  ui::unawaited(SearchHistoryManager::instance().add("older"));
  ui::unawaited(SearchHistoryManager::instance().add("newer"));
  settle();
  openHistory();
  EXPECT_FALSE(tester.any(ui::find::text("( empty )")));
  ASSERT_TRUE(tester.any(ui::find::text("newer")));
  // A smaller top is higher on the screen, so the newest text comes first.
  EXPECT_LT(tester.getRect(ui::find::text("newer")).top, tester.getRect(ui::find::text("older")).top);
  // A text chosen with no document current does nothing.
  tester.tap(ui::find::text("older"));
  settle();
  // Choosing a text must neither remove it from the history nor add it a second time.
  EXPECT_EQ(SearchHistoryManager::instance().items().size(), 2u);

  openHistory();
  tester.tap(ui::find::text("Clear Search History"));
  settle();
  // The entry itself has gone, which shows that the popup closed after clearing; the stored list
  // is then checked on its own.
  EXPECT_FALSE(tester.any(ui::find::text("Clear Search History")));
  EXPECT_TRUE(SearchHistoryManager::instance().items().empty());
}

// Pictures of the bar, for the eye: a document tab and a Home tab, in
// both themes.
class TitleBarPictureTest : public TitleBarTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TitleBarPictureTest, DrawsTheBar) {
  const std::string theme = GetParam();
  // The surface is exactly as high as the title bar, so the picture holds nothing else.
  tester.setSurfaceSize({1000, 52});
  start(json::array({json{{"type", "workspace"}, {"url", "Annual report.pdf"}, {"selected", true}}}),
        json{{"themeMode", theme}});
  // The bar alone leaves no room for the tab's contents, which load it.
  ui::unawaited(tab(0)->ensureLoaded());
  settle();
  // This makes sure that the document has loaded, so the picture shows its controls enabled.
  EXPECT_TRUE(enabledButton("ViewOptions"));
  EXPECT_TRUE(tester.saveImage(::testing::TempDir() + "/title_bar_document_" + theme + ".png"));
  // Home is opened before the document is closed, so the window keeps a tab throughout. The
  // document is still at index 0 when it is closed.
  tabs().openHome();
  settle();
  ui::unawaited(tabs().closeTab(tab(0)));
  settle();
  EXPECT_TRUE(tester.saveImage(::testing::TempDir() + "/title_bar_home_" + theme + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Themes, TitleBarPictureTest, ::testing::Values("light", "dark"));

}  // namespace
}  // namespace folivra
