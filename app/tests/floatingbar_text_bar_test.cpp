// The text editing bar on the fake engine: when the container shows it for
// free texts and text blocks, and what its buttons do to the text target.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controls/buttons.h"
#include "controls/color_palette.h"
#include "controls/font_family_button.h"
#include "controls/font_size_menu_button.h"
#include "pdf/src/annotation/annotation_text.h"
#include "pdf/src/content/content_paragraph.h"
#include "pdf/src/content/content_text.h"
#include "pdf/src/para/text_storage.h"
#include "tests/support/floatingbar_fixture.h"
#include "tests/support/processor_fixture.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/state_coroutine.h"
#include "workspace/arena/floatingbar/text_editing_floatingbar.h"

namespace folivra::testing {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

// A text block's model that can be styled, whose load the test finishes.
class StyledParagraph : public ContentParagraph, public TextStorage {
 public:
  // The future stays open until the test completes `load`, so a block can be selected while
  // inited() is still false.
  ui::Future<bool> init() override { return finishLoad(); }
  ui::Future<void> onStartEdit() override { return done(); }
  ui::Future<void> onEndEdit() override { return done(); }
  ui::Future<void> startResize() override { return done(); }
  ui::Future<void> endResize() override { return done(); }
  ui::Future<void> handleReply(const nlohmann::json&) override { return done(); }
  std::u16string currentText() const override { return u"words"; }
  bool disabled() const override { return false; }
  bool inited() const override { return loaded; }

  std::string fontFamily() const override { return face; }
  // This setter and the three below store first and notify after, so a listener that reads the
  // getter back sees the new value.
  void setFontFamily(const std::string& family) override { face = family; notifyListeners(); }
  double fontSize() const override { return size; }
  void setFontSize(double value) override { size = value; notifyListeners(); }
  ui::Color color() const override { return ink; }
  void setColor(ui::Color value) override { ink = value; notifyListeners(); }
  ui::TextAlign align() const override { return alignment; }
  void setAlign(ui::TextAlign value) override { alignment = value; notifyListeners(); }
  // Dereferences a pointer that starts null: the factory in the fixture has to set `focus` before
  // the model is handed out.
  ui::FocusNode& focusNode() override { return *focus; }

  ui::Completer<void> load;
  bool loaded = false;
  std::string face = "Helvetica";
  double size = 12;
  ui::Color ink{0xFF000000};
  ui::TextAlign alignment = ui::TextAlign::start;
  ui::FocusNode* focus = nullptr;

 private:
  // An already completed future, so the edit and resize hooks add no wait of their own and `load`
  // alone holds a test back.
  static ui::Future<void> done() { return ui::Future<void>::fromValue(); }
  // Suspends on `load` and touches members after it resumes, so the paragraph must still be alive
  // when a test completes the load. `loaded` is set before the notification because a listener may
  // ask inited() at once.
  ui::Future<bool> finishLoad() {
    co_await load.future();
    loaded = true;
    notifyListeners();
    co_return true;
  }
};

class TextBarTest : public WithProcessor<FloatingbarFixture> {
 protected:
  static constexpr std::int64_t kFreeText = 15, kRightFreeText = 16, kBlock = 22;

  // Puts the paragraph factory, the faces and the page's records in place before show(), so the
  // window comes up with all of them ready.
  TextBarTest() {
    resetFontFamilyDropdownButtonBuilderForTesting();
    // Ownership goes to the caller; the fixture keeps a bare pointer to the paragraph made last,
    // through which tests finish its load and read its fields.
    ContentText::setParagraphFactoryForTesting([this](ParaOwner&) {
      auto made = std::make_unique<StyledParagraph>();
      made->focus = &pageTextFocus;
      paragraph = made.get();
      return made;
    });
    // Helvetica has all four faces, Solo only a regular one, Slant no bold one.
    serveFaces({faceEntry("Helvetica", "Helvetica"), faceEntry("Helvetica", "Helvetica-Bold", true),
                faceEntry("Helvetica", "Helvetica-Oblique", false, true),
                faceEntry("Helvetica", "Helvetica-BoldOblique", true, true), faceEntry("Solo", "Solo"),
                faceEntry("Slant", "Slant"), faceEntry("Slant", "Slant Italic", false, true),
                faceEntry("Slant", "Slant Bold Italic", true, true)});
    // This free text has no Q entry and starts out start-aligned; its DS string gives the face and
    // size the tests begin from.
    engine.addRecord(1, "ANNOTATION",
                     {{"id", kFreeText},
                      {"type", "FreeText"},
                      {"rect", {100, 500, 300, 530}},
                      {"DS", "font-family: Helvetica; font-size: 12pt; color: #000000"}});
    // In PDF a Q of 2 means right-justified, so this one reads as TextAlign::right without any
    // button having been pressed.
    engine.addRecord(1, "ANNOTATION", {{"id", kRightFreeText},
                                       {"type", "FreeText"},
                                       {"rect", {100, 600, 300, 630}},
                                       {"DS", "font-family: Helvetica; font-size: 12pt"},
                                       {"Q", 2}});
    engine.addRecord(1, "CONTENT", {{"id", kBlock}, {"type", "Text"}, {"rect", {430, 340, 600, 380}}});
    show();
  }
  // The tree is swapped for an empty box and the loops are run while the fixture's members still
  // exist. The factory goes after that: it captures `this` and is installed on ContentText itself,
  // so left in place it would point at a dead fixture.
  ~TextBarTest() override {
    if (tester) tester->pumpWidget(ui::SizedBox::shrink());
    runLoops();
    ContentText::setParagraphFactoryForTesting(nullptr);
    resetFontFamilyDropdownButtonBuilderForTesting();
  }

  TextStorage& freeText(std::int64_t id = kFreeText) { return element<AnnotationText>(id)->textStorage(); }
  TextEditingFloatingbarState& bar() {
    return tester->state<TextEditingFloatingbarState>(ui::find::byType<TextEditingFloatingbar>());
  }
  // The delete button stands for the whole bar: its key is found when the bar is shown.
  bool barShown() { return shows(key("FLTB.Para.Delete")); }
  // A bar button's look: whether it shows pressed, and whether it acts.
  struct Look {
    bool on, enabled;
  };
  // Expects the key on a DecoratedBox whose child is a MyIconButton; with another child the
  // reference cast throws std::bad_cast. A background colour means pressed, and a set onPressed
  // callback means the button acts.
  Look look(const std::string& name) {
    const auto& box = tester->widget<ui::DecoratedBox>(ui::find::byKey(key(name)));
    const auto& button = dynamic_cast<const MyIconButton&>(*box.child);
    return {box.decoration.color.has_value(), static_cast<bool>(button.args.onPressed)};
  }

  // Null until the factory first runs, and not owned. It follows the newest paragraph, so it
  // dangles once that one is destroyed.
  StyledParagraph* paragraph = nullptr;
};

TEST_F(TextBarTest, FreeTextsAndLoadedTextBlocksGetTheBarAndABlockStillLoadingGetsItAfterTheNextMeasurement) {
  select(kFreeText);
  EXPECT_TRUE(barShown());
  EXPECT_GT(container().contentWidth(), FloatingbarContainer::kMinContentWidth);

  // Selecting the block makes its paragraph through the factory, with the load still pending: the
  // state in which the bar must stay empty.
  select(kBlock);
  ASSERT_NE(paragraph, nullptr);
  EXPECT_FALSE(paragraph->inited());
  // An empty bar measures as its padding alone: nothing shows.
  EXPECT_LE(container().contentWidth(), FloatingbarContainer::kMinContentWidth);
  EXPECT_FALSE(barShown());

  // The loaded paragraph changes the selected block, which the container
  // hears through the selection counter: it measures again.
  paragraph->load.complete();
  // Lets the suspended load resume, set `loaded` and notify, and the container measure again,
  // before the bar is looked for.
  settle();
  EXPECT_TRUE(barShown());
  EXPECT_GT(container().contentWidth(), FloatingbarContainer::kMinContentWidth);
}

TEST_F(TextBarTest, BoldAndItalicFollowTheFacesTheFamilyHas) {
  struct Case {
    const char* face;
    Look bold, italic;
    // The face after pressing bold; the same face when nothing changes.
    const char* afterBold;
  };
  // Solo has a regular face alone, so neither button has anywhere to go and pressing bold leaves
  // "Solo". "Slant Italic" has a bold partner of the same slant, so bold leads to "Slant Bold
  // Italic".
  const Case cases[] = {
      {"Helvetica", {false, true}, {false, true}, "Helvetica-Bold"},
      {"Helvetica-Bold", {true, true}, {false, true}, "Helvetica"},
      {"Solo", {false, false}, {false, false}, "Solo"},
      // A bold italic face but no bold one: bold acts, but from the regular
      // face there is nothing to switch to.
      {"Slant", {false, true}, {false, true}, "Slant"},
      {"Slant Italic", {false, true}, {true, true}, "Slant Bold Italic"},
  };
  select(kFreeText);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    // Each row sets its own face, so what the tap of the row before left behind does not matter.
    freeText().setFontFamily(c.face);
    settle();
    // Both looks are taken before the tap, which changes the face and with it the buttons.
    const Look bold = look("FLTB.Para.Bold"), italic = look("FLTB.Para.Italic");
    EXPECT_EQ(bold.on, c.bold.on);
    EXPECT_EQ(bold.enabled, c.bold.enabled);
    EXPECT_EQ(italic.on, c.italic.on);
    EXPECT_EQ(italic.enabled, c.italic.enabled);
    tap(key("FLTB.Para.Bold"));
    EXPECT_EQ(freeText().fontFamily(), c.afterBold);
  }
  // Italic keeps the weight: from the bold face it goes to the bold oblique one, not to the plain
  // oblique one.
  freeText().setFontFamily("Helvetica-Bold");
  settle();
  tap(key("FLTB.Para.Italic"));
  EXPECT_EQ(freeText().fontFamily(), "Helvetica-BoldOblique");
}

TEST_F(TextBarTest, TheFreeTextIsDrawnAndMeasuredInTheFaceTheBarPicked) {
  struct Case {
    const char* press;  // a bar button, or none for a face set directly
    const char* face;   // the face the free text then has
    const char* family;
    ui::FontWeight weight;
    ui::FontStyle slant;
  };
  // A face's full name is no family the window's text engine knows: it
  // drew "Helvetica-Bold" in a plain face, so the box was measured for
  // plain text while the file said bold.
  const Case cases[] = {
      {"FLTB.Para.Bold", "Helvetica-Bold", "Helvetica", ui::FontWeight::bold, ui::FontStyle::normal},
      {"FLTB.Para.Italic", "Helvetica-BoldOblique", "Helvetica", ui::FontWeight::bold, ui::FontStyle::italic},
      {"FLTB.Para.Bold", "Helvetica-Oblique", "Helvetica", ui::FontWeight::normal, ui::FontStyle::italic},
      {nullptr, "EmbeddedSans", "EmbeddedSans", ui::FontWeight::normal, ui::FontStyle::normal},
  };
  // Selected and put into editing once, outside the loop: the rows act on one free text and build
  // on each other. From Helvetica, bold gives Helvetica-Bold, italic then Helvetica-BoldOblique,
  // and bold again drops the weight to leave Helvetica-Oblique, so the rows cannot be reordered.
  select(kFreeText);
  editor->startEditSelectedElement();
  settle();
  auto& text = *element<AnnotationText>(kFreeText);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    if (c.press) tap(key(c.press));
    else text.textStorage().setFontFamily(c.face);
    // A new size keeps the face.
    tester->widget<FontSizeMenuButton>(ui::find::byKey(key("FLTB.Para.FontSize"))).args.onSubmit(24);
    // The face is checked after the size was submitted too, so a size change that reset the face
    // would fail here.
    settle();
    EXPECT_EQ(text.textStorage().fontFamily(), c.face);
    EXPECT_EQ(look("FLTB.Para.Bold").on, c.weight == ui::FontWeight::bold);
    EXPECT_EQ(look("FLTB.Para.Italic").on, c.slant == ui::FontStyle::italic);
    const ui::TextStyle style = text.style();
    EXPECT_EQ(style.fontFamily, c.family);
    // Weight and slant are optional in a style; an unset one counts as normal.
    EXPECT_EQ(style.fontWeight.value_or(ui::FontWeight::normal), c.weight);
    EXPECT_EQ(style.fontStyle.value_or(ui::FontStyle::normal), c.slant);
    // The style is compared with the zoomed size, not with the 24 submitted above.
    EXPECT_EQ(style.fontSize, text.fontSizeZoomed());
  }
}

TEST_F(TextBarTest, AChosenFamilyTakesItsFirstFaceOnlyWhenItIsASystemFamily) {
  select(kFreeText);
  // A font only a document names: the face manager makes a family for it.
  freeText().setFontFamily("EmbeddedSans");
  settle();
  // A refused choice leaves the face as it was, so the rows lean on their order: "Solo" is taken
  // first, the document's own "EmbeddedSans" and the unknown "Nowhere" both leave it standing, and
  // "Slant" then replaces it.
  const std::pair<const char*, const char*> cases[] = {
      {"Solo", "Solo"}, {"EmbeddedSans", "Solo"}, {"Nowhere", "Solo"}, {"Slant", "Slant"}};
  for (const auto& [chosen, expected] : cases) {
    SCOPED_TRACE(chosen);
    // Calls the state directly instead of going through the family menu; settle() lets the
    // unawaited work finish before the face is read.
    ui::unawaited(bar().chooseFamily(chosen));
    settle();
    EXPECT_EQ(freeText().fontFamily(), expected);
  }
}

TEST_F(TextBarTest, TheCurrentAlignmentIsPressedAndDoesNothingTheOthersSwitch) {
  struct Case {
    std::int64_t id;
    const char* pressed;
    const char* tapped;
    ui::TextAlign after;
  };
  // The rows for the first free text follow on from each other: the second leaves it centred,
  // which is why the third finds center pressed.
  const Case cases[] = {
      {kFreeText, "start", "start", ui::TextAlign::start},
      {kFreeText, "start", "center", ui::TextAlign::center},
      {kFreeText, "center", "end", ui::TextAlign::end},
      // Right-aligned in the file: the end button is the pressed one.
      {kRightFreeText, "end", "end", ui::TextAlign::right},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pressed) + " then " + c.tapped);
    select(c.id);
    // Of the three buttons just the current one is pressed, and it is also the one that does not
    // act.
    for (const char* name : {"start", "center", "end"}) {
      const Look button = look(std::string("FLTB.Para.Align.") + name);
      EXPECT_EQ(button.on, std::string(name) == c.pressed) << name;
      EXPECT_EQ(button.enabled, std::string(name) != c.pressed) << name;
    }
    tap(key(std::string("FLTB.Para.Align.") + c.tapped));
    // A tap on the pressed button must write nothing: the last row stays TextAlign::right, where a
    // write by the end button would have turned it into TextAlign::end.
    EXPECT_EQ(freeText(c.id).align(), c.after);
  }
}

TEST_F(TextBarTest, SizeAndColourReachTheTargetAndTheSizeGivesItTheKeyboard) {
  select(kBlock);
  // The load is completed before editing starts, since a block that is still loading has no bar to
  // work with.
  paragraph->load.complete();
  editor->startEditSelectedElement();
  settle();
  ASSERT_TRUE(barShown());

  // Submits through the widget's own callback, without opening the size menu.
  tester->widget<FontSizeMenuButton>(ui::find::byKey(key("FLTB.Para.FontSize"))).args.onSubmit(18);
  settle();
  EXPECT_EQ(paragraph->size, 18);
  // The focus is back on the page's text, so typing can go on after a size was chosen.
  EXPECT_TRUE(pageTextFocus.hasFocus());
  // The widget is looked up again because a rebuild replaces it; one held from before would still
  // carry the old size.
  EXPECT_EQ(tester->widget<FontSizeMenuButton>(ui::find::byKey(key("FLTB.Para.FontSize"))).args.size, 18);

  tap(key("floatingbar_para_color"));
  // Gives the palette time to open before it is searched for; the second wait lets it close after
  // the pick.
  advance(milliseconds(300));
  EXPECT_EQ(tester->widget<UIColorPalette>(ui::find::byType<UIColorPalette>()).args.selectedColor, 0xFF000000u);
  tester->state<UIColorPaletteState>(ui::find::byType<UIColorPalette>()).pick(0xFF4CAF50);
  advance(milliseconds(300));
  EXPECT_EQ(paragraph->ink, ui::Color(0xFF4CAF50));
  EXPECT_FALSE(tester->any(ui::find::byType<UIColorPalette>()));
}

TEST_F(TextBarTest, DeleteRemovesTheElementAndTheBarGoes) {
  for (std::int64_t id : {kFreeText, kBlock}) {
    SCOPED_TRACE(id);
    select(id);
    // A text block needs its load finished before it has a bar with a delete button; a free text
    // has one as soon as it is selected.
    if (id == kBlock) {
      paragraph->load.complete();
      editor->startEditSelectedElement();
      settle();
    }
    // Drops what selecting and editing sent, so that the count below covers the tap alone.
    clearSent();
    tap(key("FLTB.Para.Delete"));
    settle();
    const auto deletes = sentNamed("/Delete");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0]["id"], id);
    EXPECT_FALSE(barShown());
  }
}

}  // namespace
}  // namespace folivra::testing

namespace folivra::testing {
namespace {

TEST_F(TextBarTest, TheBarIsDrawnOnItsCardInEitherWindowBrightness) {
  for (Brightness brightness : {Brightness::light, Brightness::dark}) {
    window->brightnessNotifier().setValue(brightness);
    const std::string theme = brightness == Brightness::dark ? "dark" : "light";
    SCOPED_TRACE(theme);
    // The selection is dropped and made again after the brightness changed, so the second round
    // does not go on with the bar of the first.
    ui::unawaited(editor->select(nullptr));
    settle();
    select(kFreeText);
    // A bold face makes the bold button show pressed in the saved picture.
    freeText().setFontFamily("Helvetica-Bold");
    settle();
    const ui::Rect bar = tester->getRect(ui::find::byType<TextEditingFloatingbar>());
    const ui::Image picture = tester->renderImage();
    // Samples a point just inside the bar's top left corner, 2 to the right and 3 down, where the
    // card's own colour has to show.
    EXPECT_EQ(picture.pixelAt(int(bar.left) + 2, int(bar.top) + 3), MyOverlayTheme::forWindow(brightness).barColor);
    EXPECT_TRUE(picture.savePng(::testing::TempDir() + "issue-84-text-bar-" + theme + ".png"));
  }
}

}  // namespace
}  // namespace folivra::testing
