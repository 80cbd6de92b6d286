/*
 * Checks how the app's buttons look and react by pumping one button at a time into a 400 by 300
 * widget tester and reading the built tree back. The fixture owns the tester and a breadcrumb
 * recorder, which it registers with the logger before a test body runs. A test calls show(), which
 * replaces the previous tree, and then asks for colours, sizes or rectangles, or taps and looks at
 * what the callback and the recorder saw. Button state is driven through constructor arguments:
 * leaving out the callback is what disables a button.
 */
#include <gtest/gtest.h>

#include "base/src/crash_report_client.h"
#include "base/src/logger.h"
#include "base/src/svg_icon.h"
#include "base/src/text_util.h"
#include "controls/buttons.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "theme.h"
#include "trace/tracer.h"
#include "ui/material/theme.h"
#include "ui/painting/text_painter.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/implicit_animations.h"
#include "test_paths.h"

namespace folivra {
namespace {

using ui::WidgetRef;

// Keeps the breadcrumbs that contain "btn_" and drops the rest, so that the exact counts below are
// not upset by messages logged for other reasons.
struct Crumbs : CrashReportClient {
  bool isEnabled() const override { return true; }
  void addBreadcrumb(std::string_view message) override {
    if (message.find("btn_") != std::string_view::npos) crumbs.emplace_back(message);
  }
  std::vector<std::string> crumbs;
};

class ButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    Logger::setCrashReportClient(reports);
    // The tracer is one shared instance, so it is reset before it starts and again in TearDown,
    // lest the state of one test reach the next.
    Tracer::resetForTesting();
    Tracer::instance().start();
  }
  void TearDown() override {
    Tracer::resetForTesting();
    // The client was set through a static call and would outlast the fixture; clearing it keeps
    // later tests from reporting into this recorder.
    Logger::setCrashReportClient(nullptr);
  }
  void show(WidgetRef button, ui::ThemeData theme = MyThemeManager::light()) {
    // Center loosens the constraints, so the button takes its own size instead of being stretched
    // to the 400 by 300 surface.
    tester.pumpWidget(ui::Theme({.data = std::move(theme), .child = ui::Center({.child = std::move(button)})}));
  }
  ui::Color cardColor() {
    // Reads the colour the model was given, which is the target of its animation, so the value is
    // right at once and no settling is needed.
    return tester.widget<ui::AnimatedPhysicalModel>(ui::find::byType<ui::AnimatedPhysicalModel>()).args.color;
  }
  // The label must be on screen exactly as spelled and carry an explicit colour, since the
  // optional is dereferenced.
  ui::Color labelColor(const std::string& label) {
    return *tester.widget<ui::Text>(ui::find::text(label)).args.style.color;
  }

  std::shared_ptr<Crumbs> reports = std::make_shared<Crumbs>();
  ui::WidgetTester tester{{400, 300}};
};

TEST_F(ButtonsTest, ColoursFollowDisabledThenActive) {
  // A row gives the two inputs and the four results expected of them. The third row sets both
  // conditions at once to show which one wins.
  struct Case {
    const char* what;
    bool enabled, active;
    ui::Color card, label;
    bool iconEnabled;
  };
  const ThemeEx& ex = ThemeEx::light;
  const Case cases[] = {
      {"plain", true, false, ex.buttonColor, ex.textColor, true},
      {"active", true, true, MyButton::kAccent, ui::Colors::white, true},
      {"disabled beats active", false, true, ex.disabledButtonColor, ex.disabledTextColor, false},
  };
  for (const Case& c : cases) {
    // Enabled rows get a callback that does nothing, the others a null one, as there is no
    // separate flag for it.
    show(MyButton({.onPressed = c.enabled ? std::function<void()>([] {}) : nullptr,
                   .active = c.active, .icon = "check-1", .label = "OK"}));
    EXPECT_EQ(cardColor(), c.card) << c.what;
    EXPECT_EQ(labelColor("OK"), c.label) << c.what;
    const auto& icon = tester.widget<SVGIcon>(ui::find::byType<SVGIcon>()).args;
    EXPECT_EQ(icon.enabled, c.iconEnabled) << c.what;
    // The icon receives the two states independently: in the last row it is selected although it
    // is not enabled, while card and label show the disabled colours alone.
    EXPECT_EQ(icon.selected, c.active) << c.what;
  }
  show(MyButton({.label = "OK"}), MyThemeManager::dark());
  EXPECT_EQ(cardColor(), ThemeEx::dark.disabledButtonColor);
  EXPECT_EQ(labelColor("OK"), ThemeEx::dark.disabledTextColor);
}

TEST_F(ButtonsTest, SizeIsTheContentPlusPaddingUnlessAWidthIsGiven) {
  show(MyButton({.onPressed = [] {}, .icon = "check-1"}));
  // 16 of icon, 16 + 16 and 12 + 12 of padding, 4 of margin on each side; no gap.
  EXPECT_EQ(tester.getSize(ui::find::byType<MyButton>()), (ui::Size{56, 48}));

  // The gap of 8 appears once icon and label are both present: below the icon by default, to its
  // right when vertical is false.
  show(MyButton({.onPressed = [] {}, .icon = "check-1", .label = "OK"}));
  const ui::Rect icon = tester.getRect(ui::find::byType<SVGIcon>()), label = tester.getRect(ui::find::text("OK"));
  EXPECT_EQ(label.top - icon.bottom, 8);
  show(MyButton({.onPressed = [] {}, .icon = "check-1", .label = "OK", .vertical = false}));
  EXPECT_EQ(tester.getRect(ui::find::text("OK")).left - tester.getRect(ui::find::byType<SVGIcon>()).right, 8);

  // Without an icon the label is the whole content, so the extra width is 16 + 16 of padding and 4
  // + 4 of margin, 40, and the extra height 12 + 12 and 4 + 4, 32.
  show(MyButton({.onPressed = [] {}, .label = "OK"}));
  const ui::Size text = tester.getSize(ui::find::text("OK"));
  EXPECT_EQ(tester.getSize(ui::find::byType<MyButton>()), (ui::Size{text.width + 40, text.height + 32}));

  // Given sizes replace content and padding but not the margin: 100 + 8 is 108 and 30 + 8 is 38.
  show(MyButton({.onPressed = [] {}, .height = 30, .width = 100, .label = "OK"}));
  EXPECT_EQ(tester.getSize(ui::find::byType<MyButton>()), (ui::Size{108, 38}));
}

// The fixed-size buttons of the preferences, in every language: a label
// that needs more than the given width widens its button, on one line.
TEST_F(ButtonsTest, AGivenWidthIsTheLeastALongLabelGrowsPast) {
  struct Sized {
    double width, height;
  };
  // Guards against an empty success: if no label in the languages outgrew its width, the checks
  // below would hold for buttons that cannot grow.
  bool someGrew = false;
  for (const ui::Locale& locale : supportedLocales()) {
    const std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(locale);
    const std::pair<std::string, Sized> buttons[] = {
        {std::string(texts->checkUpdates()), {120, 28}},
        {upperCase(texts->done(), texts->localeName()), {68, 34}},
    };
    for (const auto& [label, size] : buttons) {
      // With no outer margin the widget's rectangle is the button itself and compares directly
      // with the given size.
      show(MyButton({.onPressed = [] {}, .fontSize = 13, .height = size.height, .width = size.width, .label = label,
                     .outerMargin = ui::EdgeInsets::zero()}));
      // Laid out without a width limit, the painter yields the one-line size at the button's font
      // size. An equal height then shows that the label did not wrap, and a width no smaller that
      // it was not squeezed.
      ui::TextPainter natural(ui::TextSpan{label, {.fontSize = 13}});
      natural.layout();
      const ui::Rect text = tester.getRect(ui::find::text(label));
      const ui::Rect button = tester.getRect(ui::find::byType<MyButton>());
      const std::string what = locale.toLanguageTag() + " " + label;
      EXPECT_EQ(text.height(), natural.height()) << what;
      EXPECT_GE(text.width(), natural.width()) << what;
      EXPECT_GE(text.left - button.left, MyButton::kFixedWidthLabelMargin) << what;
      EXPECT_GE(button.right - text.right, MyButton::kFixedWidthLabelMargin) << what;
      EXPECT_EQ(button.height(), size.height) << what;
      EXPECT_GE(button.width(), size.width) << what;
      someGrew = someGrew || button.width() > size.width;
    }
  }
  EXPECT_TRUE(someGrew);
}

TEST_F(ButtonsTest, EachPressOfALabelledButtonLeavesOneBreadcrumbFirst) {
  std::vector<std::string> order;
  auto press = [&](WidgetRef button, const ui::Finder& target) {
    show(std::move(button));
    tester.tap(target);
    tester.pumpAndSettle();
  };
  // Notes how many breadcrumbs existed when the callback ran, which proves that the breadcrumb
  // comes before the action and not after it.
  auto act = [&] { order.push_back("ran after " + std::to_string(reports->crumbs.size())); };
  press(MyButton({.onPressed = act, .label = "Plain"}), ui::find::text("Plain"));
  press(MyButton({.onPressed = act, .debugLabel = "ok", .label = "Traced"}), ui::find::text("Traced"));
  // The button is still shown, so a second tap must leave a second breadcrumb.
  tester.tap(ui::find::text("Traced"));
  press(MyButton({.debugLabel = "off", .label = "Off"}), ui::find::text("Off"));
  press(MyIconButton({.icon = ui::SizedBox::expand(), .onPressed = act, .debugLabel = "icon"}),
        ui::find::byType<MyIconButton>());
  press(MyIconButton({.icon = ui::SizedBox::expand(), .debugLabel = "dead"}), ui::find::byType<MyIconButton>());
  press(MyTextButton({.child = ui::Text("Link"), .onPressed = act, .debugLabel = "link"}), ui::find::text("Link"));
  // Plain has no debugLabel and runs after 0. The two taps on Traced run after 1 and 2, the icon
  // button after 3 and the link after 4. Off and dead have no callback, so they add neither an
  // entry here nor a breadcrumb.
  EXPECT_EQ(order, (std::vector<std::string>{"ran after 0", "ran after 1", "ran after 2", "ran after 3", "ran after 4"}));
  // Stops the test on a wrong count, because the lines below index into the list.
  ASSERT_EQ(reports->crumbs.size(), 4u);
  EXPECT_NE(reports->crumbs[0].find("btn_ok"), std::string::npos);
  EXPECT_NE(reports->crumbs[2].find("btn_icon"), std::string::npos);
  EXPECT_NE(reports->crumbs[3].find("btn_link"), std::string::npos);
}

TEST_F(ButtonsTest, SelectedTileIgnoresClicks) {
  // Counts over both passes: the selected tile comes first and must leave it at 0, then the
  // unselected one raises it to 1.
  int taps = 0;
  for (bool selected : {true, false}) {
    show(SelectableButton({.child = ui::Text("Tile"), .selected = selected, .onTap = [&] { ++taps; }}));
    EXPECT_EQ(tester.getSize(ui::find::byType<SelectableButton>()), (ui::Size{88, 92}));
    tester.tap(ui::find::text("Tile"));
    tester.pumpAndSettle();
    EXPECT_EQ(taps, selected ? 0 : 1);
  }
}

}  // namespace
}  // namespace folivra
