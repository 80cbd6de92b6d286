/*
 * Checks the small controls that edit a single value: point slider, thickness pad, size field with
 * its menu, colour palette and line ending switch. Widgets are pumped inside a theme and driven by
 * taps, by typed text or by calling the callbacks of an inner widget; the tests then compare what
 * was reported with what is shown. Much of this turns on who owns the shown value: the pad and the
 * palette keep their own after the first build, the size field follows a new size from its owner,
 * and the ending switch writes into an attribute set. Conversions and parsing are tested as plain
 * functions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/src/light_button.h"
#include "base/src/svg_icon.h"
#include "controls/color_palette.h"
#include "controls/ending_switch.h"
#include "controls/font_size_menu_button.h"
#include "controls/point_size_slider.h"
#include "controls/point_value.h"
#include "pdf/src/annotation/annotation_attribute_set.h"
#include "test_paths.h"
#include "theme.h"
#include "ui/foundation/utf.h"
#include "ui/material/slider.h"
#include "ui/material/theme.h"
#include "ui/material/toggleable.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/editable_text.h"
#include "ui/widgets/listenable_builder.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/routes.h"

namespace folivra {
namespace {

using nlohmann::json;
using ui::WidgetRef;

// NaN is unequal to everything, itself included, and every ordered comparison with it is false, so
// it slips past simple range checks. The tests feed it in where a size or thickness is expected.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Light unless a test names another theme; the ending sample is tested in both, since its fallback
// colour comes from the theme.
WidgetRef themed(WidgetRef child, ui::ThemeData theme = MyThemeManager::light()) {
  return ui::Theme({.data = std::move(theme), .child = std::move(child)});
}

TEST(NonLinearSliderTest, MapsPointsAndPositionsBothWays) {
  struct Case {
    double input;
    double position;  // of the input as a value
    double value;     // at the input as a position
  };
  // The values fit a track in two straight parts: 0 to 1 point takes the first 0.3, and 1 to 20
  // points the other 0.7. So 10.5 points lie at 0.3 + 0.7 * 9.5 / 19 = 0.65, and position 0.65
  // gives 1 + 19 * 0.35 / 0.7 = 10.5 back. This leaves thin lines more room than an even scale
  // would.
  const Case cases[] = {
      {0, 0, 0},
      {1, 0.3, 20},  // a position past the end is the end
      {10.5, 0.65, 20},
      {20, 1, 20},
      {25, 1, 20},
      {kNaN, 0, 0},  // a thickness that is no number sits at the start
      {-3, 0, 0},    // never left of the start
      {0.3, 0.09, 1},
      {0.65, 0.195, 10.5},
  };
  for (const Case& c : cases) {
    // Each input is used twice, once as points and once as a position, so a row is not a round
    // trip. The tolerance is for fractions such as 0.3 that binary cannot hold exactly.
    EXPECT_NEAR(NonLinearSlider::positionOf(c.input), c.position, 1e-12) << c.input;
    EXPECT_NEAR(NonLinearSlider::valueAt(c.input), c.value, 1e-12) << c.input;
  }
}

TEST(NonLinearSliderTest, TheSliderGetsThePositionAndReportsPoints) {
  ui::WidgetTester tester{{300, 60}};
  std::vector<double> changed, ended;
  // Returns a copy of the inner slider's arguments, so the callbacks can be called after the pump
  // without looking the widget up again.
  auto show = [&](double value, bool withEnd) {
    NonLinearSlider::Args args{.value = value, .onChanged = [&](double v) { changed.push_back(v); }};
    if (withEnd) args.onChangeEnd = [&](double v) { ended.push_back(v); };
    tester.pumpWidget(themed(ui::Center({.child = NonLinearSlider(std::move(args))})));
    return tester.widget<ui::Slider>(ui::find::byType<ui::Slider>()).args;
  };
  ui::Slider::Args slider = show(kNaN, true);
  EXPECT_EQ(slider.value, 0);
  // The inner slider speaks in positions and the owner hears points: 0.65 arrives as 10.5, and 1
  // at the end of the drag as 20. The two callbacks stay apart, so a change is not also reported
  // as an end.
  slider.onChanged(0.65);
  slider.onChangeEnd(1);
  EXPECT_EQ(changed.size(), 1u);
  EXPECT_NEAR(changed.at(0), 10.5, 1e-12);
  EXPECT_EQ(ended, std::vector<double>{20});

  slider = show(-3, false);
  EXPECT_EQ(slider.value, 0);
  EXPECT_FALSE(slider.onChangeEnd) << "without an end callback nothing is reported at the end";
}

TEST(SliderpadTest, ShowsItsOwnValueWithOneDecimal) {
  ui::WidgetTester tester{{300, 120}};
  std::vector<double> changed, ended;
  auto show = [&](double value) {
    tester.pumpWidget(themed(ui::Center({.child = Sliderpad({
                                             .title = "THICKNESS",
                                             .value = value,
                                             .onChanged = [&](double v) { changed.push_back(v); },
                                             .onChangeEnd = [&](double v) { ended.push_back(v); },
                                         })})));
  };
  // The 1.46 and 11 are the points above 1, the value where the second part of the track begins.
  // 25 points pass the slider's end, so the thumb stops at 1 while the label still tells the true
  // value.
  for (auto [value, label, position] : {std::tuple(2.46, "2.5 pt", 0.3 + 0.7 * 1.46 / 19), std::tuple(12.0, "12.0 pt", 0.3 + 0.7 * 11 / 19),
                                        std::tuple(25.0, "25.0 pt", 1.0)}) {
    // Takes the pad out of the tree so that the next one starts with new state. Without this it
    // would go on showing the first value, as the rebuild with 5 below demonstrates.
    tester.pumpWidget(ui::SizedBox::shrink());
    show(value);
    EXPECT_TRUE(tester.any(ui::find::text(label))) << value;
    EXPECT_NEAR(tester.widget<ui::Slider>(ui::find::byType<ui::Slider>()).args.value, position, 1e-12) << value;
  }
  // Position 0.3 is 1 point, and the label follows from the pad's own state, as the owner here
  // only records the value.
  tester.widget<ui::Slider>(ui::find::byType<ui::Slider>()).args.onChanged(0.3);
  tester.pump();
  EXPECT_TRUE(tester.any(ui::find::text("1.0 pt")));
  show(5);  // a new value from the owner does not move the pad
  EXPECT_TRUE(tester.any(ui::find::text("1.0 pt")));
  // The end of the drag goes to onChangeEnd alone: changed still holds just the one value from the
  // move.
  tester.widget<ui::Slider>(ui::find::byType<ui::Slider>()).args.onChangeEnd(0.3);
  EXPECT_EQ(changed, std::vector<double>{1});
  EXPECT_EQ(ended, std::vector<double>{1});
}

TEST(PointValueTest, AFontSizeIsAFiniteNumberFromOneToAThousand) {
  // Outer spaces and a leading plus are accepted, but the whole of the remaining text must be the
  // number, so "12pt" and "12,5" are refused rather than read as 12. Both bounds are included: 1
  // and 1000 pass, 0.5 and 1000.5 do not. "nan", "inf" and "0x10" are listed because the C
  // library's strtod would read them as numbers.
  const std::pair<const char*, std::optional<double>> cases[] = {
      {" 14 ", 14}, {"10.5", 10.5}, {"36.0", 36}, {"+9", 9}, {"1", 1}, {"1000", 1000},
      {"abc", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt}, {"12,5", std::nullopt},
      {"12pt", std::nullopt}, {"0", std::nullopt}, {"-3", std::nullopt}, {"0.5", std::nullopt},
      {"1000.5", std::nullopt}, {"1e9", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
      {"-inf", std::nullopt}, {"0x10", std::nullopt},
  };
  for (const auto& [text, size] : cases) EXPECT_EQ(parseFontSize(text), size) << '"' << text << '"';
  // Formatting rounds to one decimal and has no upper limit of its own, so a font size of 288 is
  // written in full although the thickness slider ends at 20.
  EXPECT_EQ(formatPointValue(2.46), "2.5 pt");
  EXPECT_EQ(formatPointValue(288), "288.0 pt");
}

// The palette's check mark, by the ARGB value of the selected colour.
class PaletteTest : public ::testing::Test {
 protected:
  // The owner here records a pick without passing it back as selectedColor, so a check mark that
  // moves after a tap was moved by the palette's own state.
  void show(std::uint32_t selected) {
    tester.pumpWidget(themed(ui::Center({.child = UIColorPalette({
                                             .selectedColor = selected,
                                             .onChanged = [this](std::uint32_t c) { picked.push_back(c); },
                                         })})));
  }
  // The colours of the swatches that carry the check mark.
  std::vector<std::uint32_t> checked() const {
    // Reads the selected flag of the buttons in the tree, not painted pixels, and collects every
    // match, so a second check mark would show up as an extra entry.
    std::vector<std::uint32_t> colors;
    for (ui::Element* e : tester.elements(ui::find::byType<LightButton>())) {
      const auto& button = dynamic_cast<const LightButton&>(e->widget());
      if (button.args.selected) colors.push_back(button.args.color.value);
    }
    return colors;
  }
  ui::WidgetTester tester{{400, 400}};
  std::vector<std::uint32_t> picked;
};

TEST_F(PaletteTest, ChecksOnlyTheSwatchOfTheSameARGBValue) {
  // All 32 bits have to match: 0x80F44336 differs from the first case in alpha alone and checks
  // nothing. A colour without a swatch leaves the palette with no mark instead of the nearest one.
  const std::pair<std::uint32_t, std::vector<std::uint32_t>> cases[] = {
      {0xFFF44336, {0xFFF44336}},
      {0x80F44336, {}},            // the same colour with another alpha
      {0xFF448AFF, {}},            // a quick colour that is not in the grid
      {0xFF4CAF50, {0xFF4CAF50}},  // the one that is both
      {0x42000000, {0x42000000}},
      {0x00000000, {}},
  };
  for (const auto& [selected, expected] : cases) {
    // Removes the palette first, because its state takes the selected colour only when it is
    // created.
    tester.pumpWidget(ui::SizedBox::shrink());
    show(selected);
    EXPECT_EQ(tester.count(ui::find::byType<LightButton>()), 30);
    EXPECT_EQ(checked(), expected) << std::hex << selected;
  }
}

TEST_F(PaletteTest, APickReportsAndTheSelectionIsTakenOnce) {
  show(0xFFF44336);
  // The first tap hits the swatch that is already checked and must be reported all the same; the
  // second moves the selection.
  tester.tap(ui::find::byKey(ui::ValueKey(std::uint32_t{0xFFF44336})));
  tester.tap(ui::find::byKey(ui::ValueKey(std::uint32_t{0xFF0D47A1})));
  EXPECT_EQ(picked, (std::vector<std::uint32_t>{0xFFF44336, 0xFF0D47A1})) << "the checked swatch still reports";
  auto& state = tester.state<UIColorPaletteState>(ui::find::byType<UIColorPalette>());
  EXPECT_EQ(state.selectedColor(), 0xFF0D47A1u);
  show(0xFF000000);  // the owner's rebuild shows the state's pick, not the new colour
  EXPECT_EQ(checked(), std::vector<std::uint32_t>{0xFF0D47A1});
}

// A line annotation's defaults, each change recorded as the element would.
struct LineSet {
  // The set works on props, so props has to be declared, and thereby initialised, before it. The
  // callback holds this, which means a LineSet must stay where it was built and not be copied or
  // moved.
  LineSet(json initial = json::object()) : props(std::move(initial)), set(AnnotationTypes::line(), PropSource(props)) {
    // One string per change, the attribute's name and the JSON written, so a test can compare both
    // the number of writes and their content at once.
    set.setOnChanged([this](Attribute a, const AttributeValue&, const AttributeValue&, const json& written) {
      changes.push_back(toString(a) + " " + written.dump());
    });
  }
  json props;
  AnnotationAttributeSet set;
  std::vector<std::string> changes;
};

TEST(EndingSwitchTest, EachToggleWritesTheWholeEndingOnce) {
  struct Case {
    json ending;  // the set's before
    const char* which;
    bool on;
    json written;
  };
  // A null ending stands for a set without the key, which counts as no arrow at either end. A
  // toggle replaces its own entry and writes the other back unchanged: with OpenArrow and None,
  // switching the end on writes OpenArrow twice.
  const Case cases[] = {
      {nullptr, "start", true, {"OpenArrow", "None"}},
      {nullptr, "end", true, {"None", "OpenArrow"}},
      {{"OpenArrow", "OpenArrow"}, "start", false, {"None", "OpenArrow"}},
      {{"OpenArrow", "OpenArrow"}, "end", false, {"OpenArrow", "None"}},
      {{"OpenArrow", "None"}, "end", true, {"OpenArrow", "OpenArrow"}},
  };
  for (const Case& c : cases) {
    // Null becomes an absent key here, not a stored null, since the absent key is the case to be
    // tested.
    LineSet line(c.ending.is_null() ? json::object() : json{{"@ending", c.ending}});
    ui::WidgetTester tester{{300, 60}};
    tester.pumpWidget(themed(EndingSwitch({.attributes = &line.set})));
    // Looks the switch up anew at each call, so the check after the pump sees the rebuilt widget
    // and not the arguments from before the toggle.
    auto switchArgs = [&](const char* key) {
      return tester.widget<ui::Switch>(ui::find::byKey(ui::ValueKey(std::string(key)))).args;
    };
    EXPECT_EQ(switchArgs("start").value, c.ending.is_array() && c.ending[0] == "OpenArrow") << c.ending;
    EXPECT_EQ(switchArgs("end").value, c.ending.is_array() && c.ending[1] == "OpenArrow") << c.ending;
    switchArgs(c.which).onChanged(c.on);
    tester.pump();
    // The vector has a single entry: both ends go out in one write, so a toggle makes one change
    // and not one for each end.
    const std::vector<std::string> expected{"Attribute.ending " + json{{"@ending", c.written}}.dump()};
    EXPECT_EQ(line.changes, expected)
        << c.ending << " " << c.which;
    EXPECT_EQ(switchArgs(c.which).value, c.on) << "the switch rebuilt itself";
  }
}

// The sample is the line's own outline: arrow heads widen its ends beyond
// the 4 px body.
TEST(EndingSwitchTest, TheSampleDrawsTheEndsInTheSetsColourOrTheTextColour) {
  // Pixels away from the body's band in the leftmost and rightmost 40 columns.
  auto headPixels = [](const ui::Image& image, bool left) {
    int count = 0;
    // Covers columns 0 to 39 or 160 to 199 and skips rows 17 to 23. The body lies about row 20 and
    // is 4 px thick, so the skipped band leaves a margin for its softened edges, and what is
    // counted can only come from a head.
    for (int x = left ? 0 : 160; x < (left ? 40 : 200); ++x)
      for (int y = 0; y < 40; ++y)
        if ((y < 17 || y > 23) && image.pixelAt(x, y) != ui::Colors::white) ++count;
    return count;
  };
  struct Case {
    json ending;
    bool left, right;
  };
  // The painter is used here without the switch, filling the whole 200 by 40 view, so that the
  // pixel positions are known exactly.
  for (const Case& c : {Case{json{"None", "None"}, false, false}, Case{json{"OpenArrow", "None"}, true, false},
                        Case{json{"OpenArrow", "OpenArrow"}, true, true}}) {
    ui::WidgetTester tester{{200, 40}};
    tester.pumpWidget(themed(ui::CustomPaint({.painter = std::make_shared<SampleLinePainter>(ui::Color(0xFFFF0000), c.ending[0] == "OpenArrow",
                                                                                             c.ending[1] == "OpenArrow"),
                                              .size = {200, 40}})));
    ui::Image image = tester.renderImage();
    EXPECT_EQ(headPixels(image, true) > 0, c.left) << c.ending;
    EXPECT_EQ(headPixels(image, false) > 0, c.right) << c.ending;
    // Over white, green and blue come to 0.2 * 255 = 51, which is 0x33, and red stays at 255.
    EXPECT_EQ(image.pixelAt(100, 20), ui::Color(0xFFFF3333)) << "red at 80 % over white";
  }

  // A set that has no colour: the theme's primary text colour.
  struct Colourless : AnnotationAttributeSet {
    using AnnotationAttributeSet::AnnotationAttributeSet;
    // An empty value for the colour alone; other attributes still come from the base class, so the
    // ending is read as usual.
    AttributeValue getValueImpl(Attribute a) const override {
      return a == Attribute::color ? AttributeValue{} : AnnotationAttributeSet::getValueImpl(a);
    }
  };
  json props = json::object();
  // Declared outside the loop because the switch is given a bare pointer to it: the set has to
  // outlive the tester that each round creates.
  Colourless plain(AnnotationTypes::line(), PropSource(props));
  for (auto [theme, text] : {std::pair(MyThemeManager::light(), ThemeEx::light.textColor),
                             std::pair(MyThemeManager::dark(), ThemeEx::dark.textColor)}) {
    ui::WidgetTester tester{{300, 40}};
    tester.pumpWidget(themed(EndingSwitch({.attributes = &plain}), theme));
    // The tree may hold other CustomPaint widgets, so the sample's is picked by the type of its
    // painter. If there is none, the assertion stops the test before the pointer is used.
    std::shared_ptr<const ui::CustomPainter> painter;
    for (ui::Element* e : tester.elements(ui::find::byType<ui::CustomPaint>())) {
      const auto& paint = dynamic_cast<const ui::CustomPaint&>(e->widget());
      if (dynamic_cast<const SampleLinePainter*>(paint.args.painter.get())) painter = paint.args.painter;
    }
    ASSERT_NE(painter, nullptr);
    // shouldRepaint serves as a comparison: false means the same colour and the same ends. The
    // second line, with plain black, shows that it does react to the colour, without which the
    // first would prove nothing.
    EXPECT_FALSE(painter->shouldRepaint(SampleLinePainter(text, false, false)));
    EXPECT_TRUE(painter->shouldRepaint(SampleLinePainter(ui::Color(0xFF000000), false, false)));
  }
}

// A size box at (100, 100) over a navigator, its menus open over the page.
class FontSizeMenuButtonTest : public ::testing::Test {
 protected:
  // The assets folder is set before the first pump, since the button shows an SVGIcon, the one the
  // menu tests tap.
  FontSizeMenuButtonTest() {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    tester.pumpWidget(themed(ui::Navigator({
        .onGenerateRoute = [this](const ui::RouteSettings& s) -> std::shared_ptr<ui::Route> {
          return std::make_shared<ui::PageRouteBuilder>(ui::PageRouteBuilder::Args{
              .settings = s,
              .pageBuilder = [this](ui::BuildContext&, ui::Animation<double>&) -> WidgetRef {
                // The button sits inside a route's page, so a new size reaches it through this
                // builder when owner changes, and the navigator need not be pumped again.
                return ui::ListenableBuilder({
                    .listenables = {&owner},
                    .builder = [this](ui::BuildContext&, const WidgetRef&) -> WidgetRef {
                      return ui::Stack({.children = {ui::Positioned({
                                            .left = 100, .top = 100,
                                            .child = FontSizeMenuButton({.size = shown, .onSubmit = [this](double s) { submitted.push_back(s); }}),
                                        })}});
                    },
                });
              },
          });
        },
        .observers = {&routes},
    })));
    tester.pumpAndSettle();
  }
  // Takes the tree down while all members still exist. Members are destroyed in reverse order, so
  // submitted and shown would go before the tester whose widgets refer to them.
  ~FontSizeMenuButtonTest() override { tester.pumpWidget(ui::SizedBox::shrink()); }

  // The owner rebuilds the button with `size`.
  void show(double size) {
    // Setting shown alone rebuilds nothing. The counter is raised because a ValueNotifier tells
    // its listeners only of a different value; this way the button is rebuilt even when the size
    // is the same as before.
    shown = size;
    owner.setValue(owner.value() + 1);
    tester.pumpAndSettle();
  }
  FontSizeMenuButtonState& state() { return tester.state<FontSizeMenuButtonState>(ui::find::byType<FontSizeMenuButton>()); }
  void type(const std::string& text) {
    // Goes in as user input and replaces the whole text, so the cases need not clear the field
    // first.
    tester.state<ui::EditableTextState>(ui::find::byType<ui::EditableText>())
        .userUpdateTextEditingValue(ui::TextEditingValue::fromText(ui::utf8ToUtf16(text)));
    tester.pump();
  }
  void pressEnter() {
    // Submitting takes this action; typing alone reports no size.
    tester.state<ui::EditableTextState>(ui::find::byType<ui::EditableText>()).performAction(ui::TextInputAction::done);
    tester.pump();
  }

  // Records the names of pushed routes, by which a test can tell that the menu was opened and
  // which one it was.
  struct RouteNames : ui::NavigatorObserver {
    std::vector<std::string> log;
    void didPush(ui::Route& route, ui::Route*) override { log.push_back(route.settings().name); }
  } routes;
  ui::ValueNotifier<int> owner{0};
  ui::WidgetTester tester{{600, 800}};
  double shown = 12;
  std::vector<double> submitted;
};

TEST_F(FontSizeMenuButtonTest, SubmitsOnlyTypedSizesThatReadAndFit) {
  EXPECT_EQ(state().controller().text(), "12.0");
  const std::pair<const char*, std::optional<double>> cases[] = {
      {" 14 ", 14}, {"abc", std::nullopt}, {"0", std::nullopt}, {"-3", std::nullopt},
      {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e9", std::nullopt}, {"", std::nullopt},
  };
  // The owner's size stays 12 throughout, as a submitted size is recorded but not passed back.
  // That is why each refused text gives way to "12.0", even after 14 was submitted, while " 14 "
  // keeps its spaces.
  for (const auto& [text, size] : cases) {
    submitted.clear();
    type(text);
    pressEnter();
    EXPECT_EQ(submitted, size ? std::vector<double>{*size} : std::vector<double>{}) << '"' << text << '"';
    // A submitted text stays until the owner passes a new size; a refused
    // one gives way to the current size at once.
    EXPECT_EQ(state().controller().text(), size ? std::string(text) : "12.0") << '"' << text << '"';
  }
  type("20");
  show(12);  // the same size again keeps what is being typed
  EXPECT_EQ(state().controller().text(), "20");
  show(16);
  EXPECT_EQ(state().controller().text(), "16.0");
  show(kNaN);
  show(kNaN);  // NaN always counts as a new size
  EXPECT_EQ(state().controller().text(), "nan");
}

TEST_F(FontSizeMenuButtonTest, TheMenuOffersTwentySizesAndSubmitsThePick) {
  tester.tap(ui::find::byType<SVGIcon>());
  tester.pumpAndSettle();
  EXPECT_EQ(routes.log.back(), "popupmenu/font_size");
  for (const char* label : {"6.0 pt", "8.0 pt", "18.0 pt", "24.0 pt", "288.0 pt"}) EXPECT_TRUE(tester.any(ui::find::text(label))) << label;
  EXPECT_FALSE(tester.any(ui::find::text("7.0 pt")));
  // The pick is reported once and the field shows it at once, though the owner still holds 12.
  tester.tap(ui::find::text("36.0 pt"));
  tester.pumpAndSettle();
  EXPECT_EQ(submitted, std::vector<double>{36});
  EXPECT_EQ(state().controller().text(), "36.0") << "shown before the owner rebuilds";

  tester.tap(ui::find::byType<SVGIcon>());
  tester.pumpAndSettle();
  // A point near the bottom right corner of the 600 by 800 view, away from the menu. The tap
  // closes it without a pick, so submitted keeps its single entry from before.
  tester.tapAt({590, 790});  // dismissed
  tester.pumpAndSettle();
  EXPECT_EQ(submitted, std::vector<double>{36});
}

}  // namespace
}  // namespace folivra
