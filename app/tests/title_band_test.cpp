// The title band's model and layout: which bars show as tabs come and go
// and as the title bar is hidden, the "+" button's flight, the heights the
// host is told, and what the band follows of the selected tab.

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "controls/buttons.h"
#include "tests/support/title_band_fixture.h"
#include "top_band/top_band.h"
#include "top_band/top_band_widget.h"
#include "ui/widgets/focus_scope.h"

namespace folivra {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Everything here is judged by the outcome: the height comes from the laid-out widget, the buttons
// from their rectangles, and the host's view from the requests the fake host received. The tests
// therefore pump or settle after a change before they measure.
class TitleBandTest : public testing::TitleBandFixture {
 protected:
  double bandHeight() { return tester.getSize(ui::find::byType<TopBandWidget>()).height; }

  // The "+" buttons inside the band's visible height, in the window.
  std::vector<ui::Rect> newTabButtons() {
    // The height is read once, before the search, so all the buttons are held against the same
    // layout, even in the middle of an animation.
    const double height = bandHeight();
    std::vector<ui::Rect> rects;
    for (ui::Element* element : tester.elements(ui::find::byWidgetPredicate([](const ui::Widget& widget) {
           auto* button = dynamic_cast<const MyIconButton*>(&widget);
           return button && button->args.debugLabel == "NewTab";
         }))) {
      // Several buttons can carry the same label, so each rectangle is looked up by the element's
      // address, which matches exactly one.
      const ui::Rect rect = tester.getRect(ui::find::byElementPredicate([element](const ui::Element& e) {
        return &e == element;
      }));
      // The top edge alone decides: a button that starts inside the band but is cut off by its
      // lower edge still counts, while one that starts at the edge or below does not.
      if (rect.top < height) rects.push_back(rect);
    }
    return rects;
  }

  std::vector<double> titlebarHeightsSent() {
    std::vector<double> heights;
    // The heights stay in the order the host received them, which lets a test check the direction
    // of an animation.
    for (const json& request : host.receivedNamed("/Window.SetTitlebarHeight")) heights.push_back(request["height"]);
    return heights;
  }
};

TEST_F(TitleBandTest, ASecondTabBringsTheStripAndTheButtonFliesToItsEnd) {
  start(documents({"a.pdf"}));
  // With one tab the band is the title bar alone, 52 high. The strip adds 32, which gives the 84
  // expected further down.
  EXPECT_EQ(bandHeight(), 52);
  ASSERT_EQ(newTabButtons().size(), 1u);
  const ui::Rect inTitlebar = newTabButtons()[0];
  EXPECT_LT(inTitlebar.bottom, 52) << "the title bar holds the button";

  tabs().openHome();
  tester.loop().runUntilIdle();
  tester.pump();
  // The pump before this one shows the change at its first frame; this one moves the clock 250 ms
  // on, to a point where the height lies strictly between 52 and 84.
  tester.pump(250ms);
  EXPECT_GT(bandHeight(), 52);
  EXPECT_LT(bandHeight(), 84);
  const std::vector<ui::Rect> midway = newTabButtons();
  ASSERT_EQ(midway.size(), 2u) << "the strip's button and the flying copy";
  // The comparison picks the rectangle with the greatest top, the lower of the two, so the check
  // after it shows that a button has left its place in the title bar.
  const ui::Rect flying = *std::max_element(midway.begin(), midway.end(), [](const ui::Rect& a, const ui::Rect& b) {
    return a.top < b.top;
  });
  EXPECT_GT(flying.top, inTitlebar.top);

  settle();
  EXPECT_EQ(bandHeight(), 84);
  const std::vector<ui::Rect> landed = newTabButtons();
  ASSERT_EQ(landed.size(), 1u) << "the title bar's slot is empty while the strip shows";
  // The button must lie within the last kNewTabButtonWidth pixels before x = 1000 and start at 52
  // or lower, which puts it at the strip's right end.
  EXPECT_GE(landed[0].left, 1000 - TopBand::kNewTabButtonWidth);
  EXPECT_LE(landed[0].right, 1000);
  EXPECT_GE(landed[0].top, 52);
}

// Closing back to one tab hides the strip once the close has animated,
// unless the preference keeps it.
class TitleBandClosingTest : public TitleBandTest, public ::testing::WithParamInterface<bool> {};

// Two tabs from the start put the strip on screen without a slide, so the one change of height
// that can follow comes from the close.
TEST_P(TitleBandClosingTest, ClosingBackToOneTabHidesTheStripUnlessAlwaysShown) {
  const bool always = GetParam();
  start(documents({"a.pdf", "b.pdf"}), json{{"alwaysShowTabs", always}});
  EXPECT_EQ(bandHeight(), 84);
  ui::unawaited(tabs().closeTab(tab(1)));
  settle();
  // The length is checked as well as the height: with the preference on, 84 would also be the
  // height if the tab had never closed.
  EXPECT_EQ(tabs().length(), 1);
  EXPECT_EQ(bandHeight(), always ? 84 : 52);
}

// Bool() runs the test with false, which expects 52, and with true, which expects 84.
INSTANTIATE_TEST_SUITE_P(AlwaysShowTabs, TitleBandClosingTest, ::testing::Bool());

TEST_F(TitleBandTest, HidingTheTitleBarShowsTheStripAloneAndTellsTheHostEachHeight) {
  start(documents({"a.pdf"}));
  // Starting the window may already have told the host a height. Dropping those requests makes
  // heights.front() the first one sent for this toggle.
  host.clearReceived();
  window->toggleTitlebar();
  settle();
  EXPECT_EQ(bandHeight(), 32);
  const std::vector<double> heights = titlebarHeightsSent();
  // Stopping here on too short a list also protects front() and back() below, which need at least
  // one element.
  ASSERT_GT(heights.size(), 2u);
  // Sorted when read backwards means that the heights never rise in the order sent; equal
  // neighbours pass. The check for a height strictly between 32 and 52 then rules out a plain
  // jump.
  EXPECT_TRUE(std::is_sorted(heights.rbegin(), heights.rend())) << "from 52 down";
  EXPECT_LE(heights.front(), 52);
  EXPECT_TRUE(std::ranges::any_of(heights, [](double h) { return h > 32 && h < 52; }));
  EXPECT_EQ(heights.back(), 32);

  // The list is not cleared for the way back, so it now holds both directions and its last entry
  // alone is compared.
  window->toggleTitlebar();
  settle();
  EXPECT_EQ(bandHeight(), 52) << "one tab: the strip goes with the title bar back";
  EXPECT_EQ(titlebarHeightsSent().back(), 52);
}

// The title bar hidden while the strip slides out: the strip's return
// waits for the slide to end, but comes, so one bar always shows.
TEST_F(TitleBandTest, HidingTheTitleBarWhileTheStripSlidesOutBringsTheStripBack) {
  start(documents({"a.pdf", "b.pdf"}));
  ui::unawaited(tabs().closeTab(tab(1)));
  // The strip stays at 84 until its slide begins, so the loop steps in frames of 16 ms and stops
  // at the first lower height. Settling here would run past the moment the test needs. The bound
  // of 100 frames, 1.6 s, ends the loop if the slide never starts.
  for (int frame = 0; frame < 100 && bandHeight() == 84; ++frame) {
    tester.loop().runUntilIdle();
    tester.pump(16ms);
  }
  ASSERT_LT(bandHeight(), 84) << "the strip is sliding out";
  // The toggle comes while the strip is partly out. Without its return neither bar would be left,
  // so the 32 expected after settling is the strip alone.
  window->toggleTitlebar();
  settle();
  EXPECT_EQ(bandHeight(), 32);
}

// A change that comes while the strip is still sliding in is not
// animated: the strip stays, and the warning says why.
TEST_F(TitleBandTest, AChangeWhileTheStripSlidesIsRefused) {
  start(documents({"a.pdf"}));
  Prefs::instance().setAlwaysShowTabs(true);
  tester.pump();
  tester.pump(100ms);
  // The strip is 100 ms into its slide, so this request to hide it meets a running animation.
  Prefs::instance().setAlwaysShowTabs(false);
  settle();
  // One tab and the preference off would normally give 52. The 84 shows that the refused change is
  // not made up for once the slide has ended.
  EXPECT_EQ(bandHeight(), 84);
  EXPECT_TRUE(std::ranges::any_of(log.lines(), [](const std::string& line) {
    return line.find("Ignored animation starting request, since it is animating now.") != std::string::npos;
  }));
}

// Pictures of the band, for the eye: one tab, three tabs, and three tabs
// with the title bar hidden, in both themes.
class TitleBandPictureTest : public TitleBandTest, public ::testing::WithParamInterface<const char*> {};

// The images are written to the build directory and compared with nothing; the test fails on a
// wrong height or when an image can't be saved.
TEST_P(TitleBandPictureTest, DrawsTheBandInEachState) {
  const std::string theme = GetParam();
  tester.setSurfaceSize({1000, 120});
  start(documents({"Annual report.pdf"}), json{{"themeMode", theme}});
  // The height is checked before the image is saved, so a picture that doesn't show the state in
  // its name comes with a failure.
  auto shoot = [&](const std::string& state, double height) {
    EXPECT_EQ(bandHeight(), height) << state;
    EXPECT_TRUE(tester.saveImage(std::string(test_paths::buildDir()) + "/title_band_" + state + "_" + theme + ".png"));
  };
  shoot("one_tab", 52);
  tabs().openWorkspaces({"Minutes.pdf", "A rather long name for a tab of the strip.pdf"});
  testing::settleUntilOpened(tester, *window);
  shoot("three_tabs", 84);
  window->toggleTitlebar();
  settle();
  shoot("titlebar_hidden", 32);
}

INSTANTIATE_TEST_SUITE_P(Themes, TitleBandPictureTest, ::testing::Values("light", "dark"));

// The band over a model without a screen: its animations jump to their ends.
class TopBandModelTest : public ::testing::Test {
 protected:
  TopBandModelTest() {
    // Every workspace the model makes from a URL is a FakeWorkspace, which is what allows the
    // tests below to static_cast a document tab to that type.
    environment.workspaces.withURL = [](const std::string& url, const json& state) -> WorkspacePtr {
      return std::make_shared<testing::FakeWorkspace>(url, state);
    };
    environment.isWindowClosing = [] { return false; };
  }
  // Prefs is shared by the whole process, so it is reset here to keep one test's settings from
  // reaching the next.
  ~TopBandModelTest() override { Prefs::resetForTesting(); }

  // The band gets pointers to the fixture's own notifiers. Each test keeps its band as a local, so
  // the band is gone before the notifiers are.
  TopBandWindow window() { return {.titlebarVisible = &titlebar, .fullScreen = &fullScreen, .alwaysShowTabs = &always}; }

  ui::WidgetTester tester;
  TabModelEnvironment environment;
  ui::ValueNotifier<bool> titlebar{true}, fullScreen{false}, always{false};
  ui::GlobalKey bandKey;
};

TEST_F(TopBandModelTest, EnabledOnlyOnADocumentThatOpenedOutsideThePageOrganizer) {
  TabModel model({}, json::parse(R"([{"type": "home", "selected": true}, {"type": "workspace", "url": "a"}])"),
                 environment);
  TopBand band(model, window(), nullptr, bandKey);
  auto& document = static_cast<testing::FakeWorkspace&>(*model.tabs()[1]);
  struct Case {
    const char* name;
    bool selectDocument, loads, organizer, enabled;
  };
  // Each of the first three cases breaks one condition: the wrong tab, a load that doesn't
  // succeed, an open organizer. The last one meets them all.
  for (const Case& c : {Case{"Home tab", false, true, false, false},
                        Case{"document that failed or is still loading", true, false, false, false},
                        Case{"page organizer", true, true, true, false},
                        Case{"loaded document", true, true, false, true}}) {
    // One document serves all the cases, so both of its flags are set again each time, before the
    // selection and the run of the loop that let the band react.
    document.loadSucceeds = c.loads;
    document.editingPages.setValue(c.organizer);
    model.select(model.tabs()[c.selectDocument ? 1 : 0]);
    tester.loop().runUntilIdle();
    EXPECT_EQ(band.enabled(), c.enabled) << c.name;
  }
}

TEST_F(TopBandModelTest, SwitchingTabsTakesTheFocusFromTheFindField) {
  TabModel model({}, json::parse(R"([{"type": "workspace", "url": "a", "selected": true}, {"type": "home"}])"),
                 environment);
  TopBand band(model, window(), nullptr, bandKey);
  auto& document = static_cast<testing::FakeWorkspace&>(*model.tabs()[0]);
  // The document's own focus node is put into a pumped tree, since a node outside one has no place
  // from which to take the focus.
  tester.pumpWidget(std::make_shared<ui::Focus>(ui::Focus::Args{.focusNode = &document.findFocus,
                                                                .child = std::make_shared<ui::SizedBox>(
                                                                    ui::SizedBox::Args{})}));
  document.findFocus.requestFocus();
  tester.pump();
  // Without this check the test could pass on a field that never had the focus to lose.
  ASSERT_TRUE(document.findFocus.hasFocus());
  int notified = 0;
  band.addListener([&] { ++notified; });
  model.select(model.tabs()[1]);
  tester.loop().runUntilIdle();
  tester.pump();
  EXPECT_FALSE(document.findFocus.hasFocus());
  EXPECT_EQ(band.currentTab(), model.tabs()[1].get());
  // How often the band notifies is left open; the test asks for at least one call.
  EXPECT_GE(notified, 1);
  // The tree is replaced while the document still exists, because the Focus widget holds a pointer
  // to its node and the tester outlives the model.
  tester.pumpWidget(std::make_shared<ui::SizedBox>(ui::SizedBox::Args{}));
}

}  // namespace
}  // namespace folivra
