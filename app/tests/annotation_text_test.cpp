// Free texts: the style read from the forms a record may carry, what
// editing in place sends, and how a new one is placed.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/geometry_json.h"
#include "pdf/src/annotation/annotation_bucket.h"
#include "pdf/src/annotation/annotation_insert_session.h"
#include "pdf/src/annotation/annotation_text.h"
#include "pdf/src/annotation/free_text_format.h"
#include "pdf/src/drag_session.h"
#include "pdf/src/editor.h"
#include "pdf/src/mode.h"
#include "tests/support/framed_element_fixture.h"
#include "tests/support/processor_fixture.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/overlay.h"
#include "ui/widgets/text_field.h"

namespace folivra::testing {
namespace {

using nlohmann::json;
using Type = ui::PointerEventType;
namespace fmt = free_text_format;

// Checks free-text annotations at three depths: plain string functions that write and parse the
// style, annotations loaded from records into a page's store, and the text field shown in a widget
// tree. The first group needs no fixture. The second drives a simulated engine: a test loads or
// places a text, edits it, runs the loop until idle and looks at the requests the engine received.
// The third adds a widget tester with a loop of its own, so both loops and some frames must run
// before a measured box can be read. This colour is the expected one throughout and also the
// default of a text whose record has no style.
constexpr ui::Color kRed{0xFFF44336};

TEST(FreeTextFormat, TheFormsAreWrittenAsOtherReadersReadThem) {
  // A blank would end the name in the appearance string, so it is written as # and its two hex
  // digits, 20. The colour channels are divided by 255: 0xF4 is 244, and 244 / 255 gives
  // 0.9568627450980393.
  EXPECT_EQ(fmt::buildDefaultAppearance("Times New Roman", 14, kRed),
            "/Times#20New#20Roman 14.0 Tf 0.9568627450980393 0.2627450980392157 0.21176470588235294 rg");
  // Brackets, the slash and the number sign have a meaning of their own in such a name, so they
  // take the same escape; the number sign must, or reading back could not tell it from the start
  // of an escape. Only the leading slash stays bare.
  EXPECT_EQ(fmt::buildDefaultAppearance("A(b)/c#d", 9.5, ui::Color(0xFF000000)),
            "/A#28b#29#2Fc#23d 9.5 Tf 0.0 0.0 0.0 rg");
  EXPECT_EQ(fmt::buildDefaultStyle("Helvetica", 14, kRed), "font-family: Helvetica; font-size: 14.0pt; color: #fff44336");
  // The text and the attribute values are escaped apart: a face with a quote
  // or an ampersand keeps the rich text well formed.
  const std::string rich = fmt::buildRichText("a < b & c", "Tom's \"A&B\"", 12, kRed);
  EXPECT_NE(rich.find(R"(<span style="font-family: Tom&apos;s &quot;A&amp;B&quot;; font-size: 12.0pt; color: #fff44336">)"
                      "a &lt; b &amp; c</span></p></body>"),
            std::string::npos)
      << rich;
  EXPECT_EQ(rich.rfind("<?xml version='1.0'?><body xmlns=\"http://www.w3.org/1999/xhtml\"", 0), 0u) << rich;

  // The code has three values for six alignments, so writing loses detail: start and justify both
  // become 0, and end becomes 2 just as right does. A text set to end therefore comes back as
  // right.
  const std::pair<ui::TextAlign, int> codes[] = {{ui::TextAlign::left, 0},  {ui::TextAlign::start, 0},
                                                 {ui::TextAlign::justify, 0}, {ui::TextAlign::center, 1},
                                                 {ui::TextAlign::right, 2}, {ui::TextAlign::end, 2}};
  for (const auto& [align, code] : codes) EXPECT_EQ(fmt::alignmentCode(align), code) << code;
}

TEST(FreeTextFormat, EachFormReadsBackTheStyleItWasWrittenWith) {
  // The faces are picked for what they put at risk: blanks, both kinds of quote with an ampersand,
  // and letters outside ASCII beside brackets and a number sign. Each has to survive the name
  // escapes of one form and the markup escapes of the other.
  for (const std::string face : {"Helvetica", "Times New Roman", "Tom's \"A&B\"", "Grüße (Bold)#1"}) {
    for (const auto& [name, parsed] :
         {std::pair{"DA", fmt::parseDefaultAppearance(fmt::buildDefaultAppearance(face, 14, kRed))},
          std::pair{"RC", fmt::parseRichText(fmt::buildRichText("x", face, 14, kRed))}}) {
      ASSERT_TRUE(parsed) << name << " " << face;
      EXPECT_EQ(parsed->face, face) << name;
      EXPECT_EQ(parsed->size, 14) << name;
      EXPECT_EQ(parsed->color, kRed) << name;
    }
  }
}

TEST(FreeTextFormat, ColoursWithSixDigitsAreOpaqueAndUnreadableFormsYieldNothing) {
  // What a parser should yield for one input. The face may be absent, while size and colour are
  // plain values because these parsers fill in what they can't read: size 12, and a colour that is
  // opaque black for DA but 0, fully transparent, for DS and RC.
  struct Case {
    const char* name;
    std::optional<FreeTextStyle> parsed;
    std::optional<std::string> face;
    double size;
    std::uint32_t color;
  };
  // The rows pair each form with input that is partly readable, and what is readable must be kept.
  // In "DA truncated" the colour breaks off after two numbers, so the face and size 12 stand and
  // the colour falls back to black. A DS face counts only up to its semicolon, hence no face
  // without one, whereas RC falls back to Helvetica.
  const Case cases[] = {
      {"DS six digits", fmt::parseDefaultStyle("font-family: Arial; font-size: 10pt; color: #0000ff"), "Arial", 10, 0xFF0000FF},
      {"DS eight digits keep their alpha", fmt::parseDefaultStyle("color: #800000ff"), std::nullopt, 12, 0x800000FF},
      {"RC span after body", fmt::parseRichText("<body style=\"font-family:Helvetica;font-size:16pt\"><p><span "
                                                "style=\"font-family: Foo; font-size: 9pt; color: #00ff00\">x</span>"),
       "Foo", 9, 0xFF00FF00},
      {"RC without a face", fmt::parseRichText("<p>plain</p>"), "Helvetica", 12, 0},
      {"DA without patterns", fmt::parseDefaultAppearance("garbage"), std::nullopt, 12, 0xFF000000},
      {"DA Helvetica blue", fmt::parseDefaultAppearance("/Helvetica 12.0 Tf 0.0 0.0 1.0 rg"), "Helvetica", 12, 0xFF0000FF},
      {"DA other blanks", fmt::parseDefaultAppearance("/Helv\t9 Tf\n0 0 1 rg"), "Helv", 9, 0xFF0000FF},
      {"DA bad name escapes stay", fmt::parseDefaultAppearance("/A#4g#2 7 Tf"), "A#4g#2", 7, 0xFF000000},
      {"DA truncated", fmt::parseDefaultAppearance("/Helv 12 Tf 0.5 0"), "Helv", 12, 0xFF000000},
      // Sizes no text can take read as no size; a channel too large for any
      // integer keeps its lowest bits, which are none.
      {"DA size zero", fmt::parseDefaultAppearance("/Helv 0 Tf"), "Helv", 12, 0xFF000000},
      {"DA huge numbers", fmt::parseDefaultAppearance("/Helv 1" + std::string(300, '0') + " Tf 1" +
                                                      std::string(30, '0') + " 0 1 rg"),
       "Helv", 12, 0xFF0000FF},
      {"DS huge size", fmt::parseDefaultStyle("font-family: Foo; font-size: 99999pt"), "Foo", 12, 0},
      {"DS face unended", fmt::parseDefaultStyle("font-family: Foo"), std::nullopt, 12, 0},
      {"RC bare ampersand", fmt::parseRichText("<span style=\"font-family: A&B; font-size: 9pt\">"), "Helvetica", 9, 0},
      // Runs this long overflowed the stack of a regular-expression matcher.
      {"DA long face", fmt::parseDefaultAppearance("/" + std::string(100000, 'A') + " 12 Tf"), std::string(100000, 'A'),
       12, 0xFF000000},
      {"DS long face", fmt::parseDefaultStyle("font-family: " + std::string(100000, 'a') + ";"), std::string(100000, 'a'),
       12, 0},
      {"RC long face", fmt::parseRichText("font-family: " + std::string(100000, '&') + ";"), "Helvetica", 12, 0},
  };
  for (const Case& c : cases) {
    // Has to be an assertion that ends the test, since the next lines dereference the result.
    ASSERT_TRUE(c.parsed) << c.name;
    EXPECT_EQ(c.parsed->face, c.face) << c.name;
    EXPECT_EQ(c.parsed->size, c.size) << c.name;
    EXPECT_EQ(c.parsed->color, ui::Color(c.color)) << c.name;
  }
  // A colour with digits that aren't hexadecimal gives no style at all, which is what lets a
  // caller go on to the next form.
  EXPECT_FALSE(fmt::parseDefaultStyle("color: #zz0000"));
  EXPECT_FALSE(fmt::parseTextState(json{{"fontName", 3}}));
  EXPECT_EQ(fmt::parseTextState(json{{"fontName", "ABCDEF+Foo"}, {"fontSize", 11}})->face, "Foo");
  // A size of 0 leaves the size empty here, unlike the DA parser, which turns it into 12. The row
  // above shows the subset tag, six capitals and a plus sign, being cut from the face.
  EXPECT_EQ(fmt::parseTextState(json{{"fontName", "Foo"}, {"fontSize", 0}})->size, std::nullopt);
}

// Fixture for annotations without a widget tree. It serves Helvetica as a known face and puts the
// editor in annotation mode before a test body runs, so the tests can select, edit and place texts
// straight away.
class AnnotationTextTest : public WithProcessor<FramedElementFixture> {
 protected:
  AnnotationTextTest() {
    serveFaces({faceEntry("Helvetica", "Helvetica")});
    setMode(editor->annotationMode());
  }

  AnnotationBucket& store() { return static_cast<AnnotationBucket&>(page(0).annotations()); }

  // Free texts loaded from these records (beside "id", "type" and, unless
  // they have their own, "rect").
  std::vector<std::shared_ptr<AnnotationText>> load(const std::vector<json>& records) {
    // Ids start again at 1 on each call, so a test should load its records in one call; a second
    // call would file different records under the same ids.
    std::int64_t id = 1;
    for (const json& record : records) {
      json full{{"id", id++}, {"type", "FreeText"}, {"rect", {100, 100, 250, 120}}};
      // Merged last so that the record's own keys win: a test that gives a "rect" replaces the
      // default box, which is 150 wide and 20 high.
      full.update(record);
      engine.addRecord(1, "ANNOTATION", full);
    }
    // The request is only started here; its value can be read once the loop has delivered the
    // engine's reply. An element that is no AnnotationText becomes a null entry instead of being
    // dropped, so positions still match the records.
    auto loading = store().elements();
    loop.runUntilIdle();
    std::vector<std::shared_ptr<AnnotationText>> texts;
    for (const auto& element : loading.value()) texts.push_back(std::dynamic_pointer_cast<AnnotationText>(element));
    return texts;
  }

  // Selecting is asynchronous, so the loop runs before editing starts: startEditSelectedElement
  // takes no element and works on whatever is selected by then. Pass false for `edit` to test the
  // selected but closed state, as the handle test does.
  void select(const std::shared_ptr<PDFElement>& element, bool edit = true) {
    ui::unawaited(editor->select(element));
    loop.runUntilIdle();
    if (edit) editor->startEditSelectedElement();
    loop.runUntilIdle();
  }

  // The free text a click of its tool at `at` on the first page placed.
  std::shared_ptr<AnnotationText> placeByClick(ui::Offset at) {
    editor->annotationMode().setActiveType(AnnotationTypes::text());
    // Lets the editor's guard interval pass on the simulated clock before a session is opened. The
    // page-edge test places three texts one after another and goes through this wait each time.
    loop.advance(Editor::kInsertSessionGuard);
    auto session = std::dynamic_pointer_cast<AnnotationInsertSession>(store().createInsertSession());
    EXPECT_TRUE(editor->openNewInsertSession(session));
    // The expectation above only records a failure and goes on, so a missing session must return
    // here before it is used. Callers assert that the result isn't null.
    if (!session) return nullptr;
    session->setInsertOnClick(true);
    session->push(pointer(Type::down, at));
    session->push(pointer(Type::up, at));
    loop.runUntilIdle();
    return std::dynamic_pointer_cast<AnnotationText>(session->annotation());
  }

  // Yields a null value when no update was received. Comparing a key of that result then fails as
  // an ordinary mismatch, but code that converts a value, such as rectFromJson, should check for
  // null first.
  json lastUpdate() {
    const auto updates = engine.receivedNamed("/Update");
    return updates.empty() ? json() : updates.back()["props"];
  }
};

TEST_F(AnnotationTextTest, TheStyleComesFromTheFirstFormTheRecordHas) {
  struct Case {
    const char* name;
    json record;
    std::string face;
    double size;
    std::uint32_t color;
    ui::TextAlign align;
  };
  // Two sets of defaults meet here. With no form, the text takes its own: Helvetica, 14, red. Once
  // a form is read, that form's parser decides: the last row finds no colour in RC and ends with
  // 0, not red. The text state carries no colour, so red remains there. Q is read apart from the
  // forms, 1 as centre and 2 as right.
  const Case cases[] = {
      {"no form", json::object(), "Helvetica", 14, 0xFFF44336, ui::TextAlign::start},
      {"DS alone, six digits", {{"DS", "font-family: Arial; font-size: 10pt; color: #0000ff"}}, "Arial", 10, 0xFF0000FF,
       ui::TextAlign::start},
      {"text state with a subset tag", {{"@textState", {{"fontName", "ABCDEF+Foo"}, {"fontSize", 9}}}, {"Q", 1}}, "Foo", 9,
       0xFFF44336, ui::TextAlign::center},
      {"DA before DS", {{"DA", "/Times#20New#20Roman 14.0 Tf 0.0 0.0 1.0 rg"}, {"DS", "font-family: X;"}, {"Q", 2}},
       "Times New Roman", 14, 0xFF0000FF, ui::TextAlign::right},
      // An unreadable DS is reported and the rich text tried next.
      {"unreadable DS", {{"DS", "color: #zz"}, {"RC", "<span style=\"font-family: Y; font-size: 8pt\">"}}, "Y", 8, 0,
       ui::TextAlign::start},
  };
  std::vector<json> records;
  for (const Case& c : cases) records.push_back(c.record);
  const auto texts = load(records);
  // Stops before the loop indexes `texts` with positions from `cases`, which holds only if each
  // record gave one element.
  ASSERT_EQ(texts.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    ASSERT_NE(texts[i], nullptr) << c.name;
    TextStorage& style = texts[i]->textStorage();
    EXPECT_EQ(style.fontFamily(), c.face) << c.name;
    EXPECT_EQ(style.fontSize(), c.size) << c.name;
    EXPECT_EQ(style.color(), ui::Color(c.color)) << c.name;
    EXPECT_EQ(style.align(), c.align) << c.name;
  }
}

TEST_F(AnnotationTextTest, UnselectingSendsTheTextInEveryFormOnlyAfterAChange) {
  auto text = load({json{{"Contents", "old"}}}).front();
  // First round: select, edit and leave without touching anything. No update may go out, or merely
  // looking at a text would alter the document.
  select(text);
  ui::unawaited(editor->select(nullptr));
  loop.runUntilIdle();
  EXPECT_TRUE(engine.receivedNamed("/Update").empty());

  select(text);
  text->textStorage().setFontFamily("Times New Roman");
  text->textStorage().setAlign(ui::TextAlign::end);
  text->controller().setText("a < b & c");
  loop.runUntilIdle();
  // Forgets what the edits themselves may have sent, so the checks below see only what leaving the
  // text sends.
  engine.clearReceived();
  ui::unawaited(editor->select(nullptr));
  loop.runUntilIdle();
  const json sent = lastUpdate();
  EXPECT_EQ(sent["Contents"], "a < b & c");
  EXPECT_EQ(sent["DA"], "/Times#20New#20Roman 14.0 Tf 0.9568627450980393 0.2627450980392157 0.21176470588235294 rg");
  EXPECT_EQ(sent["DS"], "font-family: Times New Roman; font-size: 14.0pt; color: #fff44336");
  EXPECT_NE(sent["RC"].get<std::string>().find(">a &lt; b &amp; c</span>"), std::string::npos);
  EXPECT_EQ(sent["Q"], 2);
  const json& paragraph = sent["@paragraph"];
  EXPECT_EQ(paragraph["unicodes"], json::array({'a', ' ', '<', ' ', 'b', ' ', '&', ' ', 'c'}));
  ASSERT_EQ(paragraph["rects"].size(), 9u);
  EXPECT_EQ(paragraph["faceName"], "Times New Roman");
  EXPECT_EQ(paragraph["color"], 0xFFF44336u);
  // Right-aligned: the last glyph ends near the box's right edge, in points.
  const json& last = paragraph["rects"].back();
  // The position counts from the box's own left edge, not the page's. The box is 150 units wide,
  // and 3/4 turns units into points: 112.5, plus 6 for the 8 units by which the field is wider
  // than the box, makes 118.5, give or take a point.
  EXPECT_NEAR(last[0].get<double>() + last[2].get<double>(), 150 * 3.0 / 4 + 8 * 3.0 / 4, 1.0);

  // What was sent reads back as the same style.
  json record = sent;
  // Turns the update back into a record: the glyph data is taken out, and the type and a box are
  // put in. The annotation is built directly from it, without the engine, so only the sent forms
  // can supply the style.
  record.erase("@paragraph");
  record.update(json{{"type", "FreeText"}, {"rect", {0, 0, 10, 10}}});
  auto reloaded = std::make_shared<AnnotationText>(AnnotationTypes::text(), store(), record);
  EXPECT_EQ(reloaded->textStorage().fontFamily(), "Times New Roman");
  EXPECT_EQ(reloaded->textStorage().color(), kRed);
  EXPECT_EQ(reloaded->textStorage().align(), ui::TextAlign::right);
}

TEST_F(AnnotationTextTest, EndingTheEditWithOnlyBlanksDeletesAndEscapeDeselectsAndSubmits) {
  auto texts = load({json{{"Contents", "x"}}, json{{"Contents", "y"}}});
  select(texts[0]);
  // Blanks and line breaks alone count as no text. The deletion happens when the edit ends, not
  // while typing, so a user can clear the field and go on writing.
  texts[0]->controller().setText("  \n ");
  loop.runUntilIdle();
  ui::unawaited(editor->endEditSelectedElement());
  loop.runUntilIdle();
  EXPECT_TRUE(texts[0]->deleted());
  EXPECT_EQ(engine.receivedNamed("/Delete").size(), 1u);

  select(texts[1]);
  texts[1]->controller().setText("yes");
  loop.runUntilIdle();
  engine.clearReceived();
  ui::KeyEvent escape;
  escape.logicalKey = ui::LogicalKeyboardKey::escape;
  // Escape is consumed and starts the deselection, which the loop completes below. The letter must
  // be reported as ignored, or the key handler would keep it from the text input.
  EXPECT_EQ(texts[1]->focusNode().onKeyEvent(texts[1]->focusNode(), escape), ui::KeyEventResult::handled);
  ui::KeyEvent letter;
  letter.logicalKey = ui::LogicalKeyboardKey::keyA;
  EXPECT_EQ(texts[1]->focusNode().onKeyEvent(texts[1]->focusNode(), letter), ui::KeyEventResult::ignored);
  loop.runUntilIdle();
  EXPECT_EQ(editor->selectedElement(), nullptr);
  EXPECT_FALSE(texts[1]->deleted());
  EXPECT_EQ(lastUpdate()["Contents"], "yes");
}

TEST_F(AnnotationTextTest, TheRightHandleMovesOnlyTheRightEdge) {
  auto text = load({json{{"Contents", "x"}}}).front();
  select(text, false);
  const ui::Rect before = text->rect();
  std::shared_ptr<DraggableArea> right;
  for (const auto& area : text->draggableHandles())
    if (area->name() == "right") right = area;
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(text->draggableHandles().size(), 2u);
  auto session = text->createDragSession(right);
  // The pointer goes 50 units right and 50 down, from (250, 110) to (300, 160). Only the
  // horizontal part counts: the right edge moves from 250 to 300 while top and left stay. The
  // controller's box and the annotation's box are both checked because they have to agree after
  // the drag.
  session->handlePointerEvent(pointer(Type::down, {250, 110}));
  session->handlePointerEvent(pointer(Type::move, {280, 140}));
  session->handlePointerEvent(pointer(Type::up, {300, 160}));
  loop.runUntilIdle();
  EXPECT_EQ(text->controller().rect().left, before.left);
  EXPECT_EQ(text->controller().rect().top, before.top);
  EXPECT_EQ(text->controller().rect().right, 300);
  EXPECT_EQ(text->rect().right, 300);
  EXPECT_EQ(text->rect().left, before.left);

  // Past the page's edge the handle stops at it.
  session = text->createDragSession(right);
  // The second drag starts where the first one left the edge. Its moves to 900 and 950 would widen
  // the box far beyond the paper.
  session->handlePointerEvent(pointer(Type::down, {300, 110}));
  session->handlePointerEvent(pointer(Type::move, {900, 110}));
  session->handlePointerEvent(pointer(Type::up, {950, 110}));
  loop.runUntilIdle();
  EXPECT_EQ(text->rect().right, page(0).paperRect().right);
  EXPECT_EQ(text->rect().left, before.left);
}

TEST_F(AnnotationTextTest, AToolClickPlacesAQuarterPageWideLineOpenForTyping) {
  loaded(store());
  // The answer is prepared before the click because placing the text asks for a style. The index 4
  // has to come back in the insert request as "beginningStyle".
  engine.replyLater("/Style.Ensure", json{{"index", 4}});
  auto text = placeByClick({100, 300});
  ASSERT_NE(text, nullptr);
  const ui::Rect box = text->rect();
  // The click fixes the left edge and the vertical middle of the box, so the line is centred on
  // the pointer however high it turns out to be.
  EXPECT_EQ(box.left, 100);
  EXPECT_EQ(box.width(), page(0).rect().width() / 4);
  EXPECT_DOUBLE_EQ(box.center().dy, 300);
  // One line of Helvetica 14 (18.7 units) and the field's margins: more than
  // the 8 units it was made with, less than two lines.
  EXPECT_GT(box.height(), 18);
  // The upper bound is 2 * 18.7 + 8 = 45.4 units, two lines and the margins.
  EXPECT_LT(box.height(), 2 * 18.7 + 8);
  EXPECT_EQ(text->controller().rect(), box);
  EXPECT_EQ(editor->selectedElement(), text);
  EXPECT_TRUE(editor->editingElement());
  const json inserted = engine.receivedNamed("/Insert").back()["props"];
  EXPECT_EQ(inserted["DS"], "font-family: Helvetica; font-size: 14.0pt; color: #fff44336");
  EXPECT_EQ(inserted["Q"], 0);
  EXPECT_EQ(inserted["beginningStyle"], 4);
  EXPECT_EQ(inserted["alignment"], "left");
}

// Other readers cut a free text off at the page's edge: a click near the
// right or bottom edge places the box on the page, as wide as anywhere.
TEST_F(AnnotationTextTest, AToolClickNearThePageEdgeKeepsTheBoxOnThePage) {
  loaded(store());
  const ui::Rect paper = page(0).paperRect();
  const double width = page(0).rect().width() / 4;
  // `left` is the expected left edge. A click too close to the right edge moves the box back by
  // its full width from the edge instead of narrowing it; a click that is only too low keeps its
  // x, 100.
  struct Case {
    const char* what;
    ui::Offset at;
    double left;
  };
  const Case cases[] = {
      {"near the right edge", {paper.right - 20, 300}, paper.right - width},
      {"in the bottom right corner", {paper.right - 1, paper.bottom - 1}, paper.right - width},
      {"near the bottom edge", {100, paper.bottom - 2}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.replyLater("/Style.Ensure", json{{"index", 4}});
    auto text = placeByClick(c.at);
    ASSERT_NE(text, nullptr);
    const ui::Rect box = text->rect();
    EXPECT_EQ(box.left, c.left);
    EXPECT_EQ(box.width(), width);
    EXPECT_LE(box.bottom, paper.bottom);
    EXPECT_GT(box.height(), 18) << "one line";
    EXPECT_EQ(text->controller().rect(), box);
    // Leaves the placed text before the next case, so that each click starts with nothing selected
    // or in editing.
    ui::unawaited(editor->select(nullptr));
    loop.runUntilIdle();
  }
}

// The field as the annotation layer shows it, over a white page in an
// overlay, which is where it is measured too.
class AnnotationTextFieldTest : public AnnotationTextTest {
 protected:
  // The overlay callback is static and shared by all free texts. It is put back in the destructor
  // because show() installs one that captures this fixture, and a later test calling it would
  // reach a destroyed object.
  AnnotationTextFieldTest() { savedOverlay_ = AnnotationText::measuringOverlay(); }
  ~AnnotationTextFieldTest() override { AnnotationText::measuringOverlay() = savedOverlay_; }

  // Engine replies arrive on one loop and widget work on the other. The tester exists only after
  // the first show(), hence the check.
  void runLoops() {
    loop.runUntilIdle();
    if (tester) tester->loop().runUntilIdle();
  }
  // Measuring completes with a frame.
  void settle() {
    // Loops and frames alternate because one can give work to the other: a frame finishes a
    // measurement, whose result is handled on a loop and may need another frame. Call it only
    // after show(), since it uses the tester unchecked.
    for (int i = 0; i < 4; ++i) {
      runLoops();
      tester->pump();
    }
  }

  // Puts the text's field into the tester's tree at the place the annotation reports. The tester
  // is made once and reused, so a test can call this again with another theme. Call it before
  // selecting, so the field is there to take the focus.
  void show(const std::shared_ptr<AnnotationText>& text, ui::ThemeData theme) {
    if (!tester) tester = std::make_unique<ui::WidgetTester>(ui::Size{600, 400});
    // Looks the overlay up at each call rather than keeping it, and answers null until the entry's
    // builder has run once and stored its context.
    AnnotationText::measuringOverlay() = [this]() -> ui::OverlayState* {
      return overlayContext_ ? ui::Overlay::of(*overlayContext_) : nullptr;
    };
    auto entry = ui::OverlayEntry::create({.builder = [this, text](ui::BuildContext& context) -> ui::WidgetRef {
      overlayContext_ = &context;
      const ui::Rect box = text->textFieldContainerRect();
      return ui::Stack({.children = {ui::Positioned({.left = box.left,
                                                     .top = box.top,
                                                     .width = box.width(),
                                                     .height = box.height(),
                                                     .child = text->buildTextField()})}});
    }});
    tester->pumpWidget(ui::Theme({.data = std::move(theme),
                                  .child = ui::ColoredBox({.color = ui::Colors::white,
                                                           .child = ui::Overlay({.initialEntries = {entry}})})}));
    settle();
  }

  // Types as a keyboard would, one character at a time with a frame after each, so the box can
  // grow between characters. Without a valid selection the character goes to the end; otherwise it
  // goes to the caret, which then moves one place on.
  void type(const std::shared_ptr<AnnotationText>& text, std::u16string_view typed) {
    for (char16_t c : typed) {
      ui::TextEditingValue v = text->controller().value();
      const int at = v.selection.isValid() ? v.selection.extentOffset : int(v.text.size());
      v.text.insert(std::size_t(at), 1, c);
      text->controller().setValue({v.text, ui::TextSelection::collapsed(at + 1)});
      tester->pump(std::chrono::milliseconds(80));
    }
    // The longer pause closes this run of typing as a step in the field's history. Without it, a
    // following change could merge with the typing and one undo would take back both.
    tester->pump(std::chrono::milliseconds(600));
    settle();
  }

  std::unique_ptr<ui::WidgetTester> tester;

 private:
  std::function<ui::OverlayState*()> savedOverlay_;
  // Not owned: points to the context of the entry's latest build and is usable only while that
  // tree is mounted.
  ui::BuildContext* overlayContext_ = nullptr;
};

TEST_F(AnnotationTextFieldTest, TypingGrowsTheBoxAndUndoGoesToTheFieldFirst) {
  auto text = load({json{{"Contents", "Hello"}}}).front();
  show(text, MyThemeManager::light());
  select(text);
  runLoops();
  tester->pump();
  EXPECT_TRUE(text->focusNode().hasFocus());

  type(text, u" world");
  const double oneLine = text->rect().height();
  EXPECT_GT(oneLine, 18);
  EXPECT_LT(oneLine, 2 * 18.7 + 8);
  EXPECT_EQ(text->rect().width(), 150) << "typing keeps the width";

  // Pasted at once: one step of the field's history.
  text->controller().setText("Hello world and a second line that cannot fit");
  tester->pump(std::chrono::milliseconds(600));
  settle();
  // One more line adds about 18.7 units, so 15 is enough to prove a wrap without depending on the
  // exact line height.
  EXPECT_GT(text->rect().height(), oneLine + 15) << "wrapped onto more lines";
  EXPECT_EQ(text->rect().top, 100);

  // Undo while typing takes back the field's own last step.
  const bool documentCouldUndo = undoManager->canUndo();
  // The text handles undo itself while its field is open. The document's own history must be the
  // same before and after, which the saved flag checks.
  EXPECT_TRUE(text->handleUndo());
  settle();
  EXPECT_EQ(text->controller().text(), "Hello world");
  EXPECT_NEAR(text->rect().height(), oneLine, 0.01);
  EXPECT_EQ(undoManager->canUndo(), documentCouldUndo);
  EXPECT_TRUE(text->handleRedo());
  settle();
  EXPECT_EQ(text->controller().text(), "Hello world and a second line that cannot fit");
}

// Opening the field fits the box to its text on screen; the document hears
// of the box only with a real change, so that opening and leaving the field
// leaves the document as it was.
TEST_F(AnnotationTextFieldTest, OpeningTheFieldFitsTheBoxOnScreenAndSendsItOnlyWithAChange) {
  // The stored box is 60 high, much more than one line needs, so fitting has to shrink it visibly.
  auto text = load({json{{"Contents", "Hello"}, {"rect", {100, 100, 250, 160}}}}).front();
  show(text, MyThemeManager::light());
  const ui::Rect stored = text->rect();
  select(text);
  settle();
  ASSERT_TRUE(text->focusNode().hasFocus());
  const ui::Rect fitted = text->rect();
  EXPECT_LT(fitted.height(), 2 * 18.7 + 8) << "one line, on screen";
  EXPECT_EQ(fitted.topLeft(), stored.topLeft());
  EXPECT_EQ(fitted.width(), stored.width());
  ui::unawaited(editor->select(nullptr));
  settle();
  EXPECT_TRUE(engine.receivedNamed("/Update").empty()) << lastUpdate();
  EXPECT_EQ(text->rect(), stored) << "the document's box again";

  // Opened again, a change sends the fitted box with the text.
  select(text);
  settle();
  EXPECT_EQ(text->rect(), fitted);
  type(text, u"!");
  ui::unawaited(editor->select(nullptr));
  settle();
  bool boxSent = false;
  // The box and the text may travel in separate updates, so each one is searched. If several carry
  // a box, the last decides, as that is the one the document ends up with.
  for (const json& update : engine.receivedNamed("/Update"))
    if (update["props"].contains("rect")) boxSent = rectFromJson(update["props"]["rect"]) == fitted;
  EXPECT_TRUE(boxSent);
  EXPECT_EQ(lastUpdate()["Contents"], "Hello!");
}

// Left before the fit is measured: the fit comes for a field that is no
// longer open, and the box shown stays the document's.
TEST_F(AnnotationTextFieldTest, AFieldLeftBeforeItsFitIsMeasuredKeepsTheDocumentsBox) {
  auto text = load({json{{"Contents", "Hello"}, {"rect", {100, 100, 250, 160}}}}).front();
  show(text, MyThemeManager::light());
  const ui::Rect stored = text->rect();
  select(text);
  // Runs the loops but draws no frame on purpose. The selection and focus go through, while the
  // measurement, which needs a frame, is still pending when the text is left. Calling settle()
  // here would complete the fit and miss the case.
  runLoops();
  ASSERT_TRUE(text->focusNode().hasFocus());
  ui::unawaited(editor->select(nullptr));
  settle();
  EXPECT_FALSE(text->focusNode().hasFocus());
  EXPECT_EQ(text->rect(), stored);
  EXPECT_TRUE(engine.receivedNamed("/Update").empty()) << lastUpdate();
}

// Lines typed into a box at the page's bottom move it up: other readers
// would cut off what ran past the page.
TEST_F(AnnotationTextFieldTest, TypingAtThePageBottomMovesTheBoxUp) {
  const double bottom = page(0).paperRect().bottom;
  // The box starts 26 high and ends 4 units above the paper's edge. Several lines need more than
  // 37.4 units, so growing downwards would run past the page; instead the bottom stops at the edge
  // and the top moves up.
  auto text = load({json{{"Contents", "Hello"}, {"rect", {100, bottom - 30, 250, bottom - 4}}}}).front();
  show(text, MyThemeManager::light());
  select(text);
  settle();
  type(text, u" and some more words that wrap onto a few lines");
  const ui::Rect box = text->rect();
  EXPECT_GT(box.height(), 2 * 18.7) << "several lines";
  EXPECT_NEAR(box.bottom, bottom, 0.01);
  EXPECT_EQ(box.left, 100);
  EXPECT_EQ(box.width(), 150);
  ASSERT_FALSE(lastUpdate().is_null());
  EXPECT_EQ(rectFromJson(lastUpdate()["rect"]), box) << "the box sent";
}

TEST_F(AnnotationTextFieldTest, PicturesOfAFreeTextInEditing) {
  struct Case {
    const char* file;
    double zoom;
    bool dark;
  };
  const Case cases[] = {{"free_text_editing_zoom1_light.png", 1, false},
                        {"free_text_editing_zoom2_light.png", 2, false},
                        {"free_text_editing_zoom1_dark.png", 1, true},
                        {"free_text_editing_zoom2_dark.png", 2, true}};
  auto text = load({json{{"Contents", "Grüße, Welt"},
                         {"rect", {100, 100, 250, 128}},
                         {"DS", "font-family: Helvetica; font-size: 14pt; color: #ff1976d2"}}})
                  .front();
  // One text and one tester serve the four pictures; only the zoom and theme change. The field's
  // extra 8 units are screen units and don't scale: at zoom 1 its width is 150 + 8 = 158, at zoom
  // 2 it is (150 + 4) * 2 = 308.
  for (const Case& c : cases) {
    frame(c.zoom, 0, 0);
    runLoops();
    show(text, c.dark ? MyThemeManager::dark() : MyThemeManager::light());
    select(text);
    // Taking the focus fits the box, measured off screen: that field goes
    // once the measurement is done.
    settle();
    // The field is as large as the box, zoomed.
    EXPECT_NEAR(tester->getSize(ui::find::byType<ui::TextField>()).width, (150 + 8 / c.zoom) * c.zoom, 0.5) << c.file;
    // Checks only that the picture could be written to the temporary directory; it isn't compared
    // with a stored one.
    EXPECT_TRUE(tester->saveImage(::testing::TempDir() + c.file)) << c.file;
  }
}

}  // namespace
}  // namespace folivra::testing
