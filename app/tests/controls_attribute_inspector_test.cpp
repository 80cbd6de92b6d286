/*
 * Exercises the attribute inspector as a user meets it: opened in a drop-down route over another
 * page, with fake host and processor replies behind it. A test builds a set over its own JSON
 * props, opens it through the fixture, acts on widgets or on the inspector's state, then checks
 * the recorded writes and what is displayed. The fixture owns the tester, the navigator context
 * and the two route results, and loads the face list before a test body runs. Actions that depend
 * on fake replies or animations must be followed by settling both event loops before the results
 * are read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/src/light_button.h"
#include "base/src/svg_icon.h"
#include "controls/attribute_inspector.h"
#include "controls/buttons.h"
#include "controls/color_palette.h"
#include "controls/font_family_button.h"
#include "controls/font_size_menu_button.h"
#include "pdf/src/annotation/annotation_attribute_set.h"
#include "pdf/src/content/content_attribute_set.h"
#include "pdf/src/face_manager.h"
#include "test_paths.h"
#include "tests/support/app_fixture.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/dialog_stage.h"
#include "tests/support/processor_fixture.h"
#include "theme.h"
#include "ui/material/slider.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/routes.h"
#include "ui/widgets/text_editing_controller.h"

namespace folivra {
namespace {

using nlohmann::json;
using ui::WidgetRef;

// The fifth swatch shows this until a colour outside the four quick ones takes its place, so the
// tests expect it for a freshly opened inspector whose set has a quick colour.
constexpr std::uint32_t kGrey = AttributeInspector::kInitialCustomColor;

// A started window with the processor's face list: Helvetica (regular and
// bold), Arial (all four), Foo (bold faces only), a lower-case family, a
// narrow single face, and eleven families "F01" to "F11". The inspector
// opens in a drop-down route over a navigator's page.
class InspectorTest : public testing::WithProcessor<testing::StartedWindow> {
 protected:
  // The recent-family list lives in a builder shared by the whole process, so it is reset here and
  // again in the destructor; otherwise the families one test opened would show up in the next
  // test's menus.
  InspectorTest() {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    resetFontFamilyDropdownButtonBuilderForTesting();
    // The gaps in this list are deliberate inputs: Helvetica has nothing italic to switch to, and
    // Foo has no regular face, so choosing it has to land on a bold one. Changing an entry shifts
    // the expected menus and faces further down.
    std::vector<json> faces{faceEntry("Helvetica", "Helvetica"), faceEntry("Helvetica", "Helvetica-Bold", true),
                            faceEntry("Arial", "Arial"), faceEntry("Arial", "Arial Bold", true),
                            faceEntry("Arial", "Arial Italic", false, true), faceEntry("Arial", "Arial Bold Italic", true, true),
                            faceEntry("Arial", "Arial Narrow"), faceEntry("Foo", "Foo Bold", true),
                            faceEntry("Foo", "Foo Bold Italic", true, true), faceEntry("bodoni", "bodoni")};
    for (int i = 1; i <= 11; ++i) {
      std::string name = (i < 10 ? "F0" : "F") + std::to_string(i);
      faces.push_back(faceEntry(name, name));
    }
    serveFaces(faces);
    // Waiting here means an inspector opened by a test finds its face at once. The test of late
    // faces has to undo this by resetting the manager.
    await(FaceManager::instance().ensureLoaded());
  }
  ~InspectorTest() override {
    // Replacing the tree with an empty box unmounts the inspector while the tester and the
    // fixture's loops still exist. The check is needed because the tester is created only by
    // opening an inspector.
    if (tester) tester->pumpWidget(ui::SizedBox::shrink());
    tester.reset();
    resetFontFamilyDropdownButtonBuilderForTesting();
  }

  FaceFamilyPtr family(const std::string& name) { return await(FaceManager::instance().findFamily(name)); }

  // Each call builds a new tester, so a test may open several times, but states, elements and
  // results taken from the previous screen are no longer valid. The set is held by reference and
  // read again on rebuilds, so it has to stay alive while the drop-down is in use.
  void open(AttributeSet& set, ui::ThemeData theme = MyThemeManager::light(), std::optional<std::string> tag = {},
            std::optional<double> width = {}) {
    tester = std::make_unique<ui::WidgetTester>(ui::Size{400, 640});
    tester->pumpWidget(
        testing::withAppTexts(testing::dialogStage({.theme = theme, .home = &home, .windowKeys = false})));
    // The stage has to be built before the navigator is looked up, since the context in home is
    // filled in by that build.
    settle();
    // The screen the drop-down opens over; a pick must leave it in place.
    underneathResult = ui::Navigator::of(*home)->pushRoute(std::make_shared<ui::PageRouteBuilder>(ui::PageRouteBuilder::Args{
        .settings = {"screen"},
        .pageBuilder = [](ui::BuildContext&, ui::Animation<double>&) -> WidgetRef { return ui::SizedBox::expand(); },
    }));
    settle();
    dropDownResult = ui::Navigator::of(*home)->pushRoute(std::make_shared<ui::PageRouteBuilder>(ui::PageRouteBuilder::Args{
        .settings = {"dropdown"},
        .pageBuilder = [&set, tag, width, theme](ui::BuildContext&, ui::Animation<double>&) -> WidgetRef {
          return ui::Align({.alignment = ui::Alignment::topLeft(),
                            .child = ui::Container({.color = theme.brightness == ui::Brightness::dark ? Greys::g850 : Greys::g50,
                                                    .child = AttributeInspector({.attributes = &set, .width = width, .tag = tag})})});
        },
    }));
    settle();
  }

  // The fakes answer on the fixture's loop and the screen runs on the
  // tester's: both turn in rounds.
  void settle() {
    // A reply handled on one loop can queue work on the other, hence the alternation. Pumping
    // frames may in turn start new requests, so the whole sequence is repeated; a single pass
    // could stop with a reply still undelivered.
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < 20; ++i) {
        loop.runUntilIdle();
        tester->loop().runUntilIdle();
      }
      tester->pumpAndSettle();
    }
  }

  bool shown() const { return tester->any(ui::find::byType<AttributeInspector>()); }
  // Looks the state up anew on each call, so callers get the one belonging to the screen currently
  // open. It needs a mounted inspector; check shown() first where the drop-down may have closed.
  AttributeInspectorState& inspector() const {
    return tester->state<AttributeInspectorState>(ui::find::byType<AttributeInspector>());
  }
  std::vector<std::string> sectionTitles() const {
    std::vector<std::string> titles;
    // Reads the sections handed to the scaffold rather than the rendered text, so the titles come
    // back in the order given, independent of layout.
    for (const InspectorSection& s : tester->widget<InspectorScaffold>(ui::find::byType<InspectorScaffold>()).args.sections)
      titles.push_back(s.title);
    return titles;
  }
  // The colour section's five swatches, as (colour, enabled), in order.
  std::vector<std::pair<std::uint32_t, bool>> swatches() const {
    std::vector<std::pair<std::uint32_t, bool>> found;
    for (ui::Element* e : tester->elements(ui::find::byType<LightButton>())) {
      const auto& button = dynamic_cast<const LightButton&>(e->widget());
      // The size tells the swatches apart from other light buttons on the screen. A swatch counts
      // as disabled when it has no press callback, which is how the current colour is recognised.
      if (button.args.size == 22) found.emplace_back(button.args.color.value, bool(button.args.onPressed));
    }
    return found;
  }
  // The rings around the five swatches, in order.
  std::vector<ui::Color> rings() const {
    std::vector<ui::Color> found;
    for (ui::Element* e : tester->elements(ui::find::byType<ui::Container>())) {
      const auto& box = dynamic_cast<const ui::Container&>(e->widget());
      // An unselected swatch still has its ring, only transparent, so the result keeps five
      // entries and an index here matches the same index in swatches().
      if (box.args.decoration && box.args.decoration->shape == ui::BoxShape::circle && box.args.width == 38)
        found.push_back(box.args.decoration->border->top->color);
    }
    return found;
  }
  void pressIcon(const std::string& debugLabel) {
    // Calls the callback directly instead of sending a tap, so the button need not be reachable by
    // a pointer. The function returns right after settling because the press may rebuild the tree
    // and leave the remaining element pointers stale. A failed assertion leaves only this helper;
    // the calling test carries on.
    for (ui::Element* e : tester->elements(ui::find::byType<MyIconButton>())) {
      const auto& button = dynamic_cast<const MyIconButton&>(e->widget());
      if (button.args.debugLabel == debugLabel) {
        ASSERT_TRUE(button.args.onPressed) << debugLabel << " is disabled";
        button.args.onPressed();
        settle();
        return;
      }
    }
    FAIL() << "no button " << debugLabel;
  }
  bool iconEnabled(const std::string& debugLabel) const {
    for (ui::Element* e : tester->elements(ui::find::byType<MyIconButton>())) {
      const auto& button = dynamic_cast<const MyIconButton&>(e->widget());
      if (button.args.debugLabel == debugLabel) return bool(button.args.onPressed);
    }
    // FAIL() returns without a value and so cannot be used in a function returning bool;
    // ADD_FAILURE() records the error and lets false be returned.
    ADD_FAILURE() << "no button " << debugLabel;
    return false;
  }
  void save(const std::string& file) {
    // Checks only that the image could be written to the build folder; the pixels are not compared
    // with anything.
    EXPECT_TRUE(tester->saveImage(std::string(test_paths::buildDir()) + "/" + file));
  }

  std::unique_ptr<ui::WidgetTester> tester;
  ui::BuildContext* home = nullptr;
  // Completes if the page under the drop-down is popped, so a test can tell one pop from two by
  // finding this one still pending.
  ui::Future<std::any> underneathResult;
  ui::Future<std::any> dropDownResult;
};

// An attribute set of one kind over its own props, its changes recorded as
// an element would record them.
template <class Set>
struct RecordedSet {
  // The set works on the props member, which is declared first and therefore constructed first;
  // that order must be kept. Because of this link a test can edit props directly and see the new
  // value at the next open. The change callback captures this, so an object must not be copied or
  // moved once built.
  RecordedSet(ElementTypePtr kind, json initial) : props(std::move(initial)), set(std::move(kind), PropSource(props)) {
    set.setOnChanged([this](Attribute a, const AttributeValue&, const AttributeValue&, const json& written) {
      // An entry joins the attribute's name and the JSON actually written, for example:
      // Attribute.thickness {"@thickness":1.0}. Comparing whole entries also catches a write that
      // touches further keys.
      changes.push_back(toString(a) + " " + written.dump());
    });
  }
  json props;
  Set set;
  std::vector<std::string> changes;
};
using AnnotationSet = RecordedSet<AnnotationAttributeSet>;
using ContentSet = RecordedSet<ContentAttributeSet>;

json textMetrics(const std::string& face, double size = 12, const std::string& align = "left") {
  return {{"face", face}, {"fontSize", size}, {"align", align}};
}

TEST_F(InspectorTest, ShowsOneSectionPerInspectableAttributeInOrder) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<AttributeSet>(json&)> make;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {"line", [](json& p) { return std::make_unique<AnnotationAttributeSet>(AnnotationTypes::line(), PropSource(p)); },
       {"COLOR", "THICKNESS", "ENDING"}},
      {"ink", [](json& p) { return std::make_unique<AnnotationAttributeSet>(AnnotationTypes::ink(), PropSource(p)); },
       {"COLOR", "THICKNESS"}},
      {"free text", [](json& p) { return std::make_unique<AnnotationAttributeSet>(AnnotationTypes::text(), PropSource(p)); },
       {"COLOR", "FONT"}},
      {"text block", [](json& p) { return std::make_unique<ContentAttributeSet>(ContentTypes::text(), PropSource(p)); },
       {"COLOR", "FONT"}},
      {"image", [](json& p) { return std::make_unique<ContentAttributeSet>(ContentTypes::image(), PropSource(p)); }, {}},
      {"link", [](json& p) { return std::make_unique<AnnotationAttributeSet>(AnnotationTypes::link(), PropSource(p)); }, {}},
  };
  for (const Case& c : cases) {
    // The annotation and the content kinds read different keys for the same thing, such as "C" and
    // "color", so both spellings are present and one object serves all the cases. It is declared
    // before the set, which therefore goes away first.
    json props{{"C", 0xFF448AFFu}, {"color", 0xFF448AFFu}, {"@thickness", 2.0}, {"@textMetrics", textMetrics("Arial")},
               {"textMetrics", textMetrics("Arial")}};
    std::unique_ptr<AttributeSet> set = c.make(props);
    open(*set, MyThemeManager::light(), "Kind");
    EXPECT_EQ(sectionTitles(), c.titles) << c.what;
    EXPECT_TRUE(tester->any(ui::find::text("KIND"))) << c.what;
    EXPECT_EQ(tester->getSize(ui::find::byType<AttributeInspector>()).width, 280) << c.what;
  }
  // A link has no sections, so without a tag nothing is left that could draw text; counting zero
  // text widgets proves the chip is gone. The explicit width of 220 must win over the default of
  // 280 seen above.
  json none = json::object();
  AnnotationAttributeSet link(AnnotationTypes::link(), PropSource(none));
  open(link, MyThemeManager::light(), std::nullopt, 220);
  EXPECT_EQ(tester->count(ui::find::byType<ui::Text>()), 0) << "no chip without a tag";
  EXPECT_EQ(tester->getSize(ui::find::byType<AttributeInspector>()).width, 220);
}

TEST_F(InspectorTest, TheSwatchOfTheSetsColourIsRingedAndDisabled) {
  const ui::Color ring = MyThemeManager::light().colorScheme.outline.withOpacity(0.4);
  const ui::Color none = ui::Colors::transparent;
  AnnotationSet line(AnnotationTypes::line(), {{"C", 0xFFFDD835u}, {"@thickness", 1.0}});
  open(line.set);
  EXPECT_EQ(swatches(), (std::vector<std::pair<std::uint32_t, bool>>{
                            {0xFFFF5252, true}, {0xFFFDD835, false}, {0xFF4CAF50, true}, {0xFF448AFF, true}, {kGrey, true}}));
  EXPECT_EQ(rings(), (std::vector<ui::Color>{none, ring, none, none, none}));

  // A colour that is no quick colour moves into the fifth swatch and stays
  // there when a quick colour is set afterwards.
  line.set.setColor(0xFF123456);
  // The colour was changed on the set from outside the panel, so the test requests the rebuild
  // itself before reading the swatches.
  inspector().setState();
  settle();
  EXPECT_EQ(swatches().back(), std::make_pair(std::uint32_t{0xFF123456}, false));
  EXPECT_EQ(rings().back(), ring);
  line.set.setColor(0xFF448AFF);
  inspector().setState();
  settle();
  // The custom colour is now enabled, because the fourth swatch is the current one, yet it has not
  // gone back to grey: the inspector remembers it apart from the set's colour.
  EXPECT_EQ(swatches().back(), std::make_pair(std::uint32_t{0xFF123456}, true));
  EXPECT_EQ(rings(), (std::vector<ui::Color>{none, none, none, ring, none}));
}

TEST_F(InspectorTest, APickedColourIsWrittenAndClosesTheDropDown) {
  AnnotationSet line(AnnotationTypes::line(), {{"C", 0xFFFDD835u}, {"@thickness", 1.0}});
  open(line.set);
  line.changes.clear();
  // The green quick swatch, then the red one before a frame has passed (two
  // clicks queued behind a slow frame): the second closes nothing more.
  std::vector<ui::Offset> quick;
  // Both positions are measured before either tap, since the first tap starts closing the
  // drop-down. The loop over colours is the outer one, so green comes first whatever the order of
  // the swatches on screen.
  for (std::uint32_t color : {0xFF4CAF50u, 0xFFFF5252u}) {
    for (ui::Element* e : tester->elements(ui::find::byType<LightButton>())) {
      const auto& button = dynamic_cast<const LightButton&>(e->widget());
      if (button.args.size == 22 && button.args.color.value == color)
        quick.push_back(tester->getCenter(ui::find::byElementPredicate([e](const ui::Element& x) { return &x == e; })));
    }
  }
  ASSERT_EQ(quick.size(), 2u);
  // No frame is pumped between the taps, so the second reaches a swatch that is still mounted.
  // Both colours are written, in order (4283215696 is 0xFF4CAF50, 4294922834 is 0xFFFF5252), but
  // only one route may be popped. A second pop would take the page underneath and complete its
  // result.
  tester->tapAt(quick[0]);
  tester->tapAt(quick[1]);
  settle();
  EXPECT_EQ(line.changes, (std::vector<std::string>{"Attribute.color {\"C\":4283215696}", "Attribute.color {\"C\":4294922834}"}));
  EXPECT_FALSE(shown());
  EXPECT_TRUE(dropDownResult.isCompleted());
  EXPECT_FALSE(underneathResult.isCompleted()) << "the screen under the drop-down stays";
  line.set.setColor(0xFFFDD835);

  // The palette button only opens and closes the palette.
  open(line.set);
  // The palette widget is in the tree even while closed, so its presence says nothing about being
  // open; paletteOpen() and the panel's height do.
  EXPECT_EQ(tester->count(ui::find::byType<UIColorPalette>()), 1);
  EXPECT_FALSE(inspector().paletteOpen());
  pressIcon("color_palette");
  EXPECT_TRUE(inspector().paletteOpen());
  EXPECT_TRUE(shown());
  EXPECT_EQ(tester->getSize(ui::find::byType<UIColorPalette>()).height > 0, true);
  const double openHeight = tester->getSize(ui::find::byType<AttributeInspector>()).height;
  pressIcon("color_palette");
  EXPECT_FALSE(inspector().paletteOpen());
  // Closing has to give back exactly 272 units of height, so a closed palette leaves no gap
  // behind.
  EXPECT_EQ(tester->getSize(ui::find::byType<AttributeInspector>()).height, openHeight - 260 - 12);
  pressIcon("color_palette");

  // A palette colour that is a quick one leaves the fifth swatch; another
  // moves into it. Either closes the drop-down.
  for (auto [picked, custom] : {std::pair(std::uint32_t{0xFF4CAF50}, kGrey), std::pair(std::uint32_t{0xFF7B1FA2}, std::uint32_t{0xFF7B1FA2})}) {
    // The first round uses the palette left open above. Its pick closes the drop-down, so the
    // second round opens a new one, starting from a quick colour so that the fifth swatch begins
    // grey again.
    if (!shown()) {
      line.set.setColor(0xFFFF5252);
      open(line.set);
      pressIcon("color_palette");
    }
    line.changes.clear();
    tester->state<UIColorPaletteState>(ui::find::byType<UIColorPalette>()).pick(picked);
    // A single frame, not a settle: the pick has been applied, but the closing drop-down is still
    // mounted and its state can be read. The settle further down lets it finish and disappear.
    tester->pump();
    EXPECT_EQ(inspector().customColor(), custom) << std::hex << picked;
    EXPECT_FALSE(inspector().paletteOpen());
    const std::vector<std::string> expected{"Attribute.color " + json{{"C", picked}}.dump()};
    EXPECT_EQ(line.changes, expected);
    settle();
    EXPECT_FALSE(shown()) << std::hex << picked;
  }
}

TEST_F(InspectorTest, TheThicknessSliderWritesEveryValueAndTheLabelFollows) {
  AnnotationSet line(AnnotationTypes::line(), {{"C", 0xFF000000u}, {"@thickness", 2.46}});
  open(line.set);
  EXPECT_TRUE(tester->any(ui::find::text("2.5 pt")));
  line.changes.clear();
  // A copy of the arguments, so both callbacks can be called without a frame in between. The
  // slider works on positions, not points, and not in proportion: 0.3 writes 1.0 pt while the end
  // position 1.0 writes 20.0 pt.
  auto slider = tester->widget<ui::Slider>(ui::find::byType<ui::Slider>()).args;
  slider.onChanged(0.3);
  slider.onChanged(1.0);
  settle();
  EXPECT_EQ(line.changes, (std::vector<std::string>{"Attribute.thickness {\"@thickness\":1.0}",
                                                    "Attribute.thickness {\"@thickness\":20.0}"}));
  EXPECT_TRUE(tester->any(ui::find::text("20.0 pt")));
  // With no end-of-drag callback, writing happens in onChanged alone, so two moves give two
  // recorded changes.
  EXPECT_FALSE(tester->widget<ui::Slider>(ui::find::byType<ui::Slider>()).args.onChangeEnd);

  // Written straight into the props, bypassing the set. A thickness that is not a number must
  // still give the slider a usable position, here 0.
  line.props["@thickness"] = std::numeric_limits<double>::quiet_NaN();
  open(line.set);
  EXPECT_EQ(tester->widget<ui::Slider>(ui::find::byType<ui::Slider>()).args.value, 0);
}

TEST_F(InspectorTest, BoldAndItalicFollowTheFacesOfTheFamily) {
  ContentSet block(ContentTypes::text(), {{"color", 0xFF000000u}, {"textMetrics", textMetrics("Helvetica")}});
  open(block.set);
  ASSERT_NE(inspector().currentFace(), nullptr);
  EXPECT_EQ(inspector().currentFace()->name(), "Helvetica");
  EXPECT_TRUE(iconEnabled("text_bold"));
  EXPECT_FALSE(iconEnabled("text_italic")) << "Helvetica has no italic face";
  pressIcon("text_bold");
  EXPECT_EQ(block.set.text()->face(), "Helvetica-Bold");
  EXPECT_EQ(inspector().currentFace()->name(), "Helvetica-Bold");
  pressIcon("text_bold");
  EXPECT_EQ(block.set.text()->face(), "Helvetica");

  // No face for the combination: nothing changes.
  block.changes.clear();
  // Calls the state directly because the italic button is disabled and pressIcon() would fail on
  // it. The request for an italic Helvetica finds no face, and the set must stay untouched.
  inspector().toggleFaceTraits(false, true);
  EXPECT_TRUE(block.changes.empty());

  struct Case {
    std::optional<std::string> chosen;
    std::string face;  // afterwards
  };
  // The cases build on each other: each starts from the face the previous one left. That is why a
  // dismissed menu, a family only a document has and an unknown name all expect "Foo Bold", the
  // face chosen just before them.
  for (const Case& c : {Case{"Arial", "Arial"}, Case{"Foo", "Foo Bold"}, Case{std::nullopt, "Foo Bold"},
                        Case{"Embedded-X", "Foo Bold"} /* only a document has it */, Case{"Nope", "Foo Bold"},
                        Case{"Arial Narrow", "Arial Narrow"}}) {
    // The returned future is not waited for; the settle that follows runs the lookup to its end,
    // and only then is the face compared.
    ui::unawaited(inspector().onFamilySelected(c.chosen));
    settle();
    EXPECT_EQ(block.set.text()->face(), c.face) << c.chosen.value_or("dismissed");
  }
  ui::unawaited(inspector().onFamilySelected("Arial"));
  settle();
  EXPECT_TRUE(iconEnabled("text_bold"));
  EXPECT_TRUE(iconEnabled("text_italic"));
  // The two traits add up: italic first gives the italic face, and bold must then keep the italic
  // rather than replace it. The size stays 12 throughout, so a change of face rewrites no other
  // metric.
  pressIcon("text_italic");
  pressIcon("text_bold");
  EXPECT_EQ(block.set.text()->face(), "Arial Bold Italic");
  EXPECT_EQ(block.set.text()->fontSize(), 12);
}

TEST_F(InspectorTest, SizesAndAlignmentsWriteOnlyTheirPart) {
  ContentSet block(ContentTypes::text(), {{"color", 0xFF000000u}, {"textMetrics", textMetrics("Arial", 12, "left")}});
  open(block.set);
  // Covers zero, negative, too small, too large and non-finite sizes; 0.5 and 1000.5 are refused
  // just as 1e9 is. Refusing means that nothing at all is recorded, not that the value is clamped.
  for (double refused : {0.0, -3.0, 0.5, 1000.5, 1e9, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity()}) {
    inspector().onFontSizeSubmit(refused);
    EXPECT_TRUE(block.changes.empty()) << refused;
  }
  inspector().onFontSizeSubmit(14);
  settle();
  EXPECT_EQ(block.set.text()->fontSize(), 14);
  EXPECT_EQ(tester->state<FontSizeMenuButtonState>(ui::find::byType<FontSizeMenuButton>()).controller().text(), "14.0");

  EXPECT_FALSE(iconEnabled("para_align_left")) << "the current alignment";
  pressIcon("para_align_center");
  // Comparing the whole metrics object shows that the new alignment kept both the face and the
  // size of 14 set a moment earlier.
  EXPECT_EQ(block.set.text()->toJSON(), textMetrics("Arial", 14, "center"));
  EXPECT_FALSE(iconEnabled("para_align_center"));
  EXPECT_TRUE(iconEnabled("para_align_left"));
}

TEST_F(InspectorTest, RecentFamiliesKeepTheLastTenShownAndOnlySystemOnes) {
  FontFamilyDropdownButtonBuilder& builder = fontFamilyDropdownButtonBuilder();
  auto names = [&] {
    std::vector<std::string> found;
    for (const FaceFamilyPtr& f : builder.recentFamilies()) found.push_back(f->name());
    return found;
  };
  // The fixture opened no menu here; the list of a fresh builder already starts with Helvetica.
  EXPECT_EQ(names(), std::vector<std::string>{"Helvetica"});
  // Helvetica plus eleven families makes twelve, two over the limit, so the two oldest, Helvetica
  // and F01, drop out and F02 to F11 remain.
  for (int i = 1; i <= 11; ++i) builder.prepareMenu(family((i < 10 ? "F0" : "F") + std::to_string(i)));
  const std::vector<std::string> lastTen{"F02", "F03", "F04", "F05", "F06", "F07", "F08", "F09", "F10", "F11"};
  EXPECT_EQ(names(), lastTen);
  builder.prepareMenu(family("F05"));
  EXPECT_EQ(names(), lastTen) << "a family already there keeps its place";

  // A family only a document has stands, checked, in the menu built with it,
  // and is gone at the next build.
  await(FaceManager::instance().findFaceAsync("Embedded-X"));
  // Adding the embedded family pushes out F02, so the recent part runs from F03 at index 0 to
  // Embedded-X at index 9. The divider follows at index 10 and the system families start at 11.
  json menu = builder.prepareMenu(family("Embedded-X"))->packMenu(true);
  const json& items = menu["items"];
  ASSERT_GE(items.size(), 11u);
  EXPECT_EQ(items[9], (json{{"label", "Embedded-X"}, {"labelFontName", "Embedded-X"}, {"intent", "Embedded-X"}, {"checked", true}}));
  EXPECT_EQ(items[0], (json{{"label", "F03"}, {"labelFontName", "F03"}, {"intent", "F03"}}));
  EXPECT_EQ(items[10], (json{{"isDivider", true}}));
  std::vector<std::string> system;
  for (std::size_t i = 11; i < items.size(); ++i) {
    EXPECT_EQ(items[i]["labelFontName"], items[i]["label"]);
    // The check mark belongs to the recent part only; the full list below the divider carries
    // none.
    EXPECT_FALSE(items[i].contains("checked"));
    system.push_back(items[i]["label"]);
  }
  EXPECT_EQ(system, (std::vector<std::string>{"Arial", "F01", "F02", "F03", "F04", "F05", "F06", "F07", "F08", "F09", "F10",
                                              "F11", "Foo", "Helvetica", "bodoni"}))
      << "sorted by code units, lower case last; no single-face family";
  // The embedded family is discarded before the new one is added: nine families remain, and Arial
  // makes ten without pushing out F03.
  builder.prepareMenu(family("Arial"));
  EXPECT_EQ(names(), (std::vector<std::string>{"F03", "F04", "F05", "F06", "F07", "F08", "F09", "F10", "F11", "Arial"}));
}

TEST_F(InspectorTest, TheFamilyButtonOffersTheNativeMenuAndAppliesTheChoice) {
  ContentSet block(ContentTypes::text(), {{"color", 0xFF000000u}, {"textMetrics", textMetrics("Helvetica")}});
  open(block.set);
  // Earlier requests are dropped so that the count below covers this tap alone, and the reply is
  // set up before the tap because the menu request is answered while settling.
  host.clearReceived();
  host.reply("/PopupMenu", json{{"intent", "Arial"}});
  const ui::Rect button = tester->getRect(ui::find::text("Helvetica"));
  tester->tap(ui::find::text("Helvetica"));
  settle();
  auto requests = host.receivedNamed("/PopupMenu");
  ASSERT_EQ(requests.size(), 1u);
  const json& items = requests[0]["menu"]["items"];
  EXPECT_EQ(items[0], (json{{"label", "Helvetica"}, {"labelFontName", "Helvetica"}, {"intent", "Helvetica"}, {"checked", true}}));
  EXPECT_GT(requests[0]["position"][1].get<double>(), button.bottom) << "below the button";
  EXPECT_EQ(block.set.text()->face(), "Arial");

  block.changes.clear();
  // A reply without an intent stands for a menu closed without a choice. The button is found by
  // "Arial" now, since its label follows the family just applied.
  host.reply("/PopupMenu", json::object());  // dismissed
  tester->tap(ui::find::text("Arial"));
  settle();
  EXPECT_TRUE(block.changes.empty());
}

TEST_F(InspectorTest, AFaceFoundAfterThePanelClosedIsDropped) {
  // Discards the list the fixture loaded, so the inspector has to ask again. The first reply lets
  // the manager go on to request the faces, and that second reply is held back until the test
  // sends it.
  FaceManager::resetForTesting();
  processorEngine.clearReceived();
  processorEngine.replyLater("/IsAvailableFacesInited", {{"inited", true}});
  processorEngine.holdLateReplies("/LoadAvailableFaces");
  ContentSet block(ContentTypes::text(), {{"color", 0xFF000000u}, {"textMetrics", textMetrics("Helvetica")}});
  open(block.set);
  EXPECT_EQ(inspector().currentFace(), nullptr);
  EXPECT_FALSE(tester->any(ui::find::text("Sample"))) << "nothing of the face until it is known";
  // Closing while the request is still open is the point of the test: the lookup the inspector
  // started now outlives its widget.
  ui::Navigator::pop(*home);
  settle();
  ASSERT_FALSE(shown());
  auto pending = processorEngine.receivedNamed("/LoadAvailableFaces");
  ASSERT_EQ(pending.size(), 1u);
  // The reply carries the id of the recorded request, which is how the processor client matches it
  // to the waiting call.
  processorEngine.sendLateReply("/LoadAvailableFaces", pending[0]["_id"].get<std::int64_t>(),
                                {{"faces", json::array({faceEntry("Helvetica", "Helvetica")})}});
  settle();
  // The late list still counts for the manager, which ends up loaded; only the closed panel
  // ignores it, so the set records no change.
  EXPECT_EQ(FaceManager::instance().state(), LoadState::loaded);
  EXPECT_TRUE(block.changes.empty());
}

TEST_F(InspectorTest, RendersLineAndTextSetsInBothThemes) {
  // The palette is opened for the line set so that its image includes it. Theme names go into the
  // file names, giving four images that do not overwrite one another.
  for (auto [theme, name] : {std::pair(MyThemeManager::light(), "light"), std::pair(MyThemeManager::dark(), "dark")}) {
    AnnotationSet line(AnnotationTypes::line(), {{"C", 0xFFF44336u}, {"@thickness", 2.0}, {"@ending", {"None", "OpenArrow"}}});
    open(line.set, theme, "Line");
    pressIcon("color_palette");
    save(std::string("attribute_inspector_line_") + name + ".png");
    ContentSet block(ContentTypes::text(), {{"color", 0xFF1976D2u}, {"textMetrics", textMetrics("Arial", 14, "center")}});
    open(block.set, theme, "Text");
    save(std::string("attribute_inspector_text_") + name + ".png");
  }
}

}  // namespace
}  // namespace folivra
