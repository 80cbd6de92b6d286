// The view options of a document tab on the fake engine with the real
// viewport: the check marks of the popup's entries and the zoom control's
// steps and typed percentages.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "controls/popup_menu.h"
#include "pdf/src/viewport.h"
#include "prefs.h"
#include "test_paths.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/viewport_fixture.h"
#include "theme.h"
#include "top_band/view_options.h"
#include "ui/material/theme.h"
#include "ui/testing/qt_window_input.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/editable_text.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/routes.h"
#include "ui/widgets/stack_widgets.h"
#include "ui/widgets/text_editing_controller.h"
#include "ui/widgets/text_field.h"
#include "workspace/workspace.h"

namespace folivra {
namespace {

using nlohmann::json;

// A loaded tab of three portrait pages in a view of 600 by 800, with a widget tester beside it.
// The helpers show either the zoom control alone or a page from which the popup opens; both work
// on the same `tab`.
class ViewOptionsTest : public testing::ViewportFixture {
 protected:
  ViewOptionsTest() {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    environment.editorServices = services;
    // Answers at once that no attribute is stored, so no saved view state gets into the tests.
    environment.readAttribute = [](std::string, std::string) {
      return ui::Future<std::optional<std::string>>::fromValue(std::nullopt);
    };
    tab = std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(URI{"/docs/report.pdf", ""}),
                                            json::object(), environment);
    ui::unawaited(tab->ensureLoaded());
    runLoops();
    // The layout is delivered only after loading has run, and the viewport is sized last, when
    // there are pages to fit into it.
    deliver(layout(std::vector<ui::Size>(3, kPortrait)));
    runLoops();
    tab->viewport()->resize({600, 800}, 1);
    runLoops();
  }
  // The engine answers on the fixture's loop, the widgets run on the tester's.
  void runLoops() {
    // An answer on one loop can post work to the other, and neither sees the other's queue, so
    // they take turns. Three rounds are a fixed number, not a wait until both are idle; a longer
    // chain of answers would need more.
    for (int i = 0; i < 3; ++i) {
      loop.runUntilIdle();
      tester->loop().runUntilIdle();
    }
  }
  // The shown widgets were given `*tab`, so the tree is taken down here, before any member is
  // destroyed.
  ~ViewOptionsTest() override { tester->pumpWidget(ui::SizedBox::shrink()); }

  // The check marks of "75%", "100%", "200%", "Fit Width" and "Fit Page".
  std::vector<std::optional<bool>> zoomChecks() {
    const MyPopupMenuEntries entries = buildViewOptionMenuItems(*tab);
    std::vector<std::optional<bool>> checks;
    // The positions are those in the built menu, so an entry added ahead of "75%" shifts them all.
    // An entry of another type yields no value, which is not equal to an unchecked false.
    for (std::size_t i = 2; i <= 6; ++i) {
      auto* item = dynamic_cast<const MyPopupMenuItem*>(entries.at(i).get());
      checks.push_back(item ? item->args.checked : std::nullopt);
    }
    return checks;
  }

  void showZoomControl() {
    tester->pumpWidget(testing::withAppTexts(ui::Theme(
        {.data = MyThemeManager::light(), .child = ui::Center({.child = ZoomTurningWidget(*tab)})})));
    tester->pump();
  }
  static ui::Finder labelled(const std::string& label) {
    return ui::find::byWidgetPredicate([label](const ui::Widget& widget) {
      auto* button = dynamic_cast<const MyIconButton*>(&widget);
      return button && button->args.debugLabel == label;
    });
  }
  int shownPercent() { return ZoomTurningWidget::percentOf(tab->zoom()); }
  std::string fieldText() {
    return tester->widget<ui::TextField>(ui::find::byType<ui::TextField>()).args.controller->text();
  }
  void type(const std::string& text) {
    tester->tap(ui::find::byType<ui::TextField>());
    tester->pump();
    // Replaces the whole text at once, so nothing of the percentage shown before remains. Key by
    // key input is tested separately with a window input.
    tester->widget<ui::TextField>(ui::find::byType<ui::TextField>()).args.controller->setText(text);
    tester->pump();
    // Enter, as the platform's text input reports it.
    tester->state<ui::EditableTextState>(ui::find::byType<ui::EditableText>())
        .performAction(ui::TextInputAction::done);
    tester->pump();
    // The tester's pump does not run the fixture's loop, where the engine answers.
    loop.runUntilIdle();
  }

  // A page with a control at the top, under which the popup opens.
  void showPage(ui::ThemeData theme) {
    // The popup needs a navigator to open in and an element to open under; the box keyed "control"
    // is what openPopup looks for.
    tester->pumpWidget(testing::withAppTexts(ui::Theme({
        .data = std::move(theme),
        .child = ui::Navigator({
            .onGenerateRoute = [](const ui::RouteSettings& s) -> std::shared_ptr<ui::Route> {
              return std::make_shared<ui::PageRouteBuilder>(ui::PageRouteBuilder::Args{
                  .settings = s,
                  .pageBuilder = [](ui::BuildContext&, ui::Animation<double>&) -> ui::WidgetRef {
                    return ui::Stack({.children = {ui::Positioned({
                                          .left = 180,
                                          .top = 10,
                                          .child = ui::SizedBox(
                                              {.key = ui::ValueKey("control"), .width = 32, .height = 28}),
                                      })}});
                  },
              });
            },
        }),
    })));
  }
  // The returned future stays open as long as the popup does, which lets a test tell whether a tap
  // closed it.
  ui::Future<std::any> openPopup() {
    auto result = MyPopupMenu::showRaw(
        tester->element(ui::find::byKey(ui::ValueKey("control"))), buildViewOptionMenuItems(*tab),
        "view_options", {.elevation = 10, .positionAlignment = MyPopupMenuPositionAlignment::bottomCenter});
    tester->pumpAndSettle();
    return result;
  }

  WorkspaceEnvironment environment;
  std::shared_ptr<EditorWorkspace> tab;
  // Declared after `tab`, so it is destroyed before it.
  std::unique_ptr<ui::WidgetTester> tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
};

TEST_F(ViewOptionsTest, FixedZoomsAreCheckedOnlyWithFittingOff) {
  using Checks = std::vector<std::optional<bool>>;
  tab->setZoom(1.0);
  EXPECT_EQ(zoomChecks(), (Checks{false, true, false, false, false})) << "100 %";
  // The fixed entries go unchecked while a fit is on, whatever the resulting zoom.
  tab->setFitToWidth(true);
  EXPECT_EQ(zoomChecks(), (Checks{false, false, false, true, false})) << "fit width";
  // Setting a zoom ends the fit. 0.755 is shown as 75 percent, yet "75%" stays unchecked, because
  // the check mark compares the zoom itself and not the truncated number.
  tab->setZoom(0.755);
  EXPECT_EQ(zoomChecks(), (Checks{false, false, false, false, false})) << "0.755";
  EXPECT_EQ(ZoomTurningWidget::percentOf(tab->zoom()), 75);
}

TEST_F(ViewOptionsTest, TheStepButtonsScaleTheShownPercentage) {
  tab->setZoom(1.0);
  showZoomControl();
  // Each step takes nine tenths of the shown whole number and truncates: 100, 90, 81, then 72.9
  // becomes 72.
  for (int expected : {90, 81, 72}) {
    tester->tap(labelled("zoom_sub"));
    EXPECT_EQ(shownPercent(), expected);
    EXPECT_EQ(fieldText(), std::to_string(expected));
  }
  tab->setZoom(1.0);
  showZoomControl();
  // Upwards the factor is 1.1, again truncated: 121 gives 133.1, shown as 133.
  for (int expected : {110, 121, 133}) {
    tester->tap(labelled("zoom_add"));
    EXPECT_EQ(shownPercent(), expected);
  }
}

// A page fitted to a small view is shown below the least zoom: "−" keeps it
// there instead of jumping up to 25 %, "+" goes up to 25 %.
TEST_F(ViewOptionsTest, TheStepButtonsNeverMoveAFittedZoomAgainstThem) {
  tab->viewport()->resize({60, 80}, 1);
  tester->loop().advance(std::chrono::seconds(1));
  runLoops();
  tab->setFitToPage(true);
  // The fitted value depends on the page size, so it is read rather than written down; the
  // assertion after it makes sure the case really lies below the minimum.
  const int fitted = shownPercent();
  ASSERT_LT(fitted, 25);
  showZoomControl();
  tester->tap(labelled("zoom_sub"));
  EXPECT_EQ(shownPercent(), fitted);
  EXPECT_EQ(fieldText(), std::to_string(fitted));
  // A tenth more can still be under the minimum, as 10 would only become 11, so the result is
  // raised to 25.
  tester->tap(labelled("zoom_add"));
  EXPECT_EQ(shownPercent(), 25);
  EXPECT_EQ(fieldText(), "25");
}

TEST_F(ViewOptionsTest, ATypedPercentageIsAPlainWholeNumberWithinTheViewportsRange) {
  struct Case {
    const char* typed;
    int percent;  // the zoom after Enter, from 100
  };
  // Whole numbers outside the range are moved to its ends, 5 to 25 and 2000 to 1000. Signs, blanks
  // and fractions are refused and leave the zoom alone. So is the last number: it is all digits
  // but too large to convert, and it does not count as the maximum.
  for (const Case& c : {Case{"150", 150}, Case{"5", 25}, Case{"2000", 1000}, Case{"12.5", 100},
                        Case{"-50", 100}, Case{"+50", 100}, Case{" 50", 100}, Case{"abc", 100}, Case{"", 100},
                        Case{"123456789012345678901234567890", 100}}) {
    // Every case starts from 100, so a refused text shows as exactly 100 and not as the result of
    // the case before.
    tab->setZoom(1.0);
    showZoomControl();
    type(c.typed);
    EXPECT_EQ(shownPercent(), c.percent) << '"' << c.typed << '"';
  }
}

// Typed by keys as the window gets them: after text that is no percentage
// the field keeps the focus, and the user corrects it there.
TEST_F(ViewOptionsTest, RefusedTextKeepsTheFocusForTheNextTry) {
  tab->setZoom(1.0);
  ui::QtWindowInput input{*tester};  // before the field takes the focus and connects
  showZoomControl();
  auto& field = tester->state<ui::EditableTextState>(ui::find::byType<ui::EditableText>());
  // The field takes the focus as soon as it is shown, without a tap, so the keys below reach it.
  ASSERT_TRUE(field.hasFocus());
  input.type("abc");
  input.press(Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_TRUE(field.hasFocus());
  EXPECT_EQ(fieldText(), "abc");
  EXPECT_EQ(shownPercent(), 100);
  // One press for each letter of "abc"; this works only if the refused text and the cursor behind
  // it were left in place.
  for (int i = 0; i < 3; ++i) input.press(Qt::Key_Backspace);
  input.type("150");
  input.press(Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(shownPercent(), 150);
}

TEST_F(ViewOptionsTest, TheSelectedThemeButtonDoesNothingAnotherStoresItsMode) {
  // The preferences are shared by the process, so the starting mode is set here and not assumed.
  Prefs::instance().setThemeMode(ThemeMode::light);
  showPage(MyThemeManager::light());
  ui::Future<std::any> closed = openPopup();
  tester->tap(ui::find::text("Light"));
  tester->pumpAndSettle();
  EXPECT_FALSE(closed.isCompleted()) << "the selected button leaves the popup open";
  EXPECT_EQ(Prefs::instance().themeMode(), ThemeMode::light);
  tester->tap(ui::find::text("Dark"));
  tester->pumpAndSettle();
  EXPECT_TRUE(closed.isCompleted());
  EXPECT_EQ(Prefs::instance().themeMode(), ThemeMode::dark);
}

// Each theme button's picture is the one its label names: a sun over
// "Light", a moon over "Dark", and neither over "System".
TEST_F(ViewOptionsTest, ThemeButtonsShowTheArtworkOfTheirTheme) {
  const std::string artwork = std::string(test_paths::buildDir()) +
                              "/app/assets/icon_package/node_modules/@phosphor-icons/core/assets/bold/";
  // A file that cannot be opened reads as an empty string, not as an error.
  auto contents = [](const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  showPage(MyThemeManager::light());
  ui::unawaited(openPopup());
  // Elements rather than widgets, because the search below needs each icon's place on the screen.
  const std::vector<ui::Element*> icons = tester->elements(ui::find::byType<SVGIcon>());
  for (const auto& [label, drawn] :
       {std::pair{"Light", "sun"}, std::pair{"Dark", "moon"}, std::pair{"System", "circle-half"}}) {
    SCOPED_TRACE(label);
    const ui::Rect text = tester->getRect(ui::find::text(label));
    // The icon stands right above its label.
    const SVGIcon* above = nullptr;
    for (ui::Element* icon : icons) {
      // getRect takes a finder, and one by type would match every icon, so this one matches the
      // single element by its address.
      const ui::Rect box =
          tester->getRect(ui::find::byElementPredicate([icon](const ui::Element& e) { return &e == icon; }));
      // Above means centred within 4 pixels of the label, ending no lower than its top, and less
      // than 24 pixels away. That leaves out the icons of neighbouring buttons and of rows further
      // up.
      if (std::abs(box.center().dx - text.center().dx) < 4 && box.bottom <= text.top &&
          text.top - box.bottom < 24)
        above = static_cast<const SVGIcon*>(&icon->widget());
    }
    ASSERT_NE(above, nullptr);
    const std::string shown = contents(SVGIcon::filePath(above->args.name));
    // Without this check two missing files would compare as equal.
    EXPECT_FALSE(shown.empty());
    EXPECT_TRUE(shown == contents(artwork + drawn + "-bold.svg"))
        << above->args.name << " is not the " << drawn;
  }
}

// The open popup, for the eye, in both themes.
TEST_F(ViewOptionsTest, DrawsThePopup) {
  tab->setZoom(1.0);
  for (const auto& [name, theme] :
       {std::pair{"light", MyThemeManager::light()}, std::pair{"dark", MyThemeManager::dark()}}) {
    tester->setSurfaceSize({420, 560});
    showPage(theme);
    ui::unawaited(openPopup());
    const std::string file = ::testing::TempDir() + "/view_options_" + name + ".png";
    EXPECT_TRUE(tester->saveImage(file)) << file;
    // Removes the popup and its navigator, so that the dark pass opens its own popup on a new
    // page.
    tester->pumpWidget(ui::SizedBox::shrink());
    tester->pumpAndSettle();
  }
}

TEST(ZoomStepTest, StepsAndPercentagesTruncate) {
  EXPECT_EQ(ZoomTurningWidget::percentOf(0.755), 75);
  // 0.29 * 100 is slightly below 29 in floating point, so plain truncation would give 28.
  EXPECT_EQ(ZoomTurningWidget::percentOf(0.29), 29) << "no percent lost to rounding";
  // 22.5 becomes 22. The step itself knows no minimum; keeping the zoom in range happens outside
  // it.
  EXPECT_EQ(ZoomTurningWidget::stepped(25, false), 22);
  EXPECT_EQ(ZoomTurningWidget::stepped(133, true), 146);
}

}  // namespace
}  // namespace folivra
