// Copying, cutting and pasting page elements through the host's clipboard.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/geometry_json.h"
#include "pdf/src/annotation/annotation.h"
#include "pdf/src/element_clipboard.h"
#include "pdf/src/element_type.h"
#include "pdf/src/page.h"
#include "tests/support/element_fixture.h"
#include "tests/support/framed_element_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/processor_fixture.h"
#include "ui/foundation/utf.h"
#include "ui/services/clipboard.h"

namespace folivra::testing {
namespace {

using nlohmann::json;

// Builds the two kinds of clipboard item that the tests below use: a private one, whose data is a
// reference to an element written as JSON text, and a public one with plain text. Copying is
// checked by the items that reach the host, and pasting by offering such items and reading what
// the engine is then asked to do. A usable reference is posted to the engine as a paste; otherwise
// the public text is inserted as a new element. The host and the engine both answer through the
// loop, so it has to run before results are read.
json privateItem(const std::string& data) { return {{"format", kPrivateClipboardFormat}, {"data", data}}; }
json textItem(const std::string& text) { return {{"format", "text"}, {"data", text}}; }

TEST(ElementClipboardTest, OnlyPositiveIntegerIdsAndAnElementDomainMakeAUsableReference) {
  // The ids must be JSON integers above zero, so a numeric string, 0, a negative number and 9.5
  // all fail. 18446744073709551615 is the largest unsigned 64-bit value; read as a signed one it
  // would turn into -1, so it must be refused rather than converted. A missing id fails too, as
  // does an array holding the right values without their names.
  const struct {
    json reference;
    bool usable;
  } cases[] = {
      {{{"documentId", 5}, {"pageId", 1}, {"id", 9}, {"domain", "ANNOTATION"}}, true},
      {{{"documentId", 5}, {"pageId", 1}, {"id", 9}, {"domain", "CONTENT"}}, true},
      {{{"documentId", "5"}, {"pageId", 1}, {"id", 9}, {"domain", "ANNOTATION"}}, false},
      {{{"documentId", 5}, {"pageId", 0}, {"id", 9}, {"domain", "ANNOTATION"}}, false},
      {{{"documentId", 5}, {"pageId", 1}, {"id", -9}, {"domain", "ANNOTATION"}}, false},
      {{{"documentId", 5}, {"pageId", 1}, {"id", 9.5}, {"domain", "ANNOTATION"}}, false},
      {{{"documentId", 5}, {"pageId", 1}, {"id", 18446744073709551615u}, {"domain", "ANNOTATION"}}, false},
      {{{"documentId", 5}, {"pageId", 1}, {"id", 9}, {"domain", "X"}}, false},
      {{{"documentId", 5}, {"pageId", 1}, {"domain", "ANNOTATION"}}, false},
      {json::array({5, 1, 9, "ANNOTATION"}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(isUsablePrivateReference(c.reference), c.usable) << c.reference;
}

TEST(ElementClipboardTest, TextWidthGrowsWithTheUtf16LengthAndThePastePointStaysNearTheCentre) {
  // The steps lie at 30 and 50 units: 29 gives 120, 30 to 49 give 200, and 50 gives 360. The
  // accented case has 58 bytes and would be 360 wide if bytes were counted. The case with the
  // symbol has 28 + 2 = 30 units and would be 120 wide if whole characters were counted.
  const struct {
    std::string text;
    double width;
  } widths[] = {
      {std::string(29, 'a'), 120},
      {std::string(30, 'a'), 200},
      {std::string(49, 'a'), 200},
      {std::string(50, 'a'), 360},
      // Two bytes each in UTF-8, one code unit each.
      {[] { std::string s; for (int i = 0; i < 29; ++i) s += "\xC3\xA9"; return s; }(), 120},
      // One symbol outside the basic plane counts twice.
      {std::string(28, 'a') + "\xF0\x9F\x98\x80", 200},
  };
  for (const auto& c : widths) EXPECT_EQ(pastedTextWidth(c.text), c.width) << c.text;

  const ui::Rect view = ui::Rect::fromLTWH(10, 20, 400, 300);  // centre (210, 170)
  // The two numbers shift the point from an origin 100 left of and 90 above the centre: 0 gives
  // (210 - 100, 170 - 90), and 99 gives (210 - 1, 170 + 9).
  EXPECT_EQ(commandPastePoint(view, 0, 0), ui::Offset(110, 80));
  EXPECT_EQ(commandPastePoint(view, 99, 99), ui::Offset(209, 179));
}

class EditorElementCopyTest : public ElementFixture {
 protected:
  // Runs the loop first, so a test may call this straight after starting a copy or cut without
  // waiting itself.
  std::vector<json> clipboardWrites() {
    loop.runUntilIdle();
    std::vector<json> writes;
    for (const json& message : host.receivedNamed("/Clipboard.Write")) writes.push_back(message["data"]);
    return writes;
  }

  // A highlight record on the first page, loaded and selected.
  std::shared_ptr<PDFElement> selectedHighlight() {
    // The engine numbers pages from 1 while page() counts from 0, so record page 1 is page(0). The
    // record has to be there before the loading starts.
    engine.addRecord(1, "ANNOTATION",
                     {{"id", 3}, {"type", AnnotationTypes::highlight()->type}, {"rect", {0, 0, 30, 10}},
                      {"@rects", json::array({json::array({0, 0, 30, 10})})}});
    ui::unawaited(page(0).annotations().ensureLoaded());
    loop.runUntilIdle();
    std::shared_ptr<PDFElement> markup = page(0).annotations().elementsNow().at(0);
    ui::unawaited(editor->select(markup));
    loop.runUntilIdle();
    return markup;
  }
};

TEST_F(EditorElementCopyTest, CopyWithNothingSelectedAndNoSelectedTextLeavesTheClipboardAlone) {
  ui::Clipboard::setText("before");
  // With no element selected, the copy turns to the selected text; the empty text in this reply is
  // what makes it stop without writing.
  engine.replyLater("/Selection.GetDetails", json{{"details", {{"text", ""}, {"rects", json::object()}}}});
  ui::unawaited(editor->copy());
  loop.runUntilIdle();
  EXPECT_TRUE(clipboardWrites().empty());
  // The missing write is checked above; reading the text back also shows that the earlier content
  // was not replaced in some other way.
  auto text = ui::Clipboard::getText();
  loop.runUntilIdle();
  EXPECT_EQ(text.value(), "before");
}

TEST_F(EditorElementCopyTest, CopyWritesThePublicItemAndTheReferenceAndCutAlsoDeletes) {
  auto element = inserted(page(1).annotations(), AnnotationTypes::square(), ui::Rect::fromLTWH(10, 10, 40, 40));
  ui::unawaited(editor->select(element));
  loop.runUntilIdle();

  ui::unawaited(editor->copy());
  loop.runUntilIdle();
  // The data is compared as a string, so the order of the fields counts and not just their values.
  // The element is on page(1), hence the page id 2.
  const std::string reference = R"({"documentId":5,"pageId":2,"id":)" + std::to_string(element->id()) +
                                R"(,"domain":"ANNOTATION"})";
  // The test kind has no text of its own: the kind's label stands in.
  const json expected = json::array({textItem(AnnotationTypes::square()->label), privateItem(reference)});
  ASSERT_EQ(clipboardWrites(), std::vector<json>{expected});
  EXPECT_FALSE(element->deleted());

  // Both records are emptied so that the write and the delete counted below can come only from the
  // cut.
  host.clearReceived();
  engine.clearReceived();
  ui::unawaited(editor->cut());
  loop.runUntilIdle();
  EXPECT_EQ(clipboardWrites(), std::vector<json>{expected});
  EXPECT_EQ(engine.receivedNamed("/Delete").size(), 1u);
  EXPECT_TRUE(element->deleted());
}

TEST_F(EditorElementCopyTest, AMarkupIsCopiedAsItsTextOnlyAndNeverCut) {
  auto markup = selectedHighlight();
  // Only the middle part of the snippet is the marked text; the words before and after it must not
  // reach the clipboard.
  engine.replyLater("/GetContextSnippets", json{{"snippets", {{"pre", "a "}, {"curr", "marked"}, {"post", " b"}}}});

  ui::unawaited(editor->copy());
  // There is no private item beside the text, so pasting this copy can only make new text, not
  // another highlight.
  EXPECT_EQ(clipboardWrites(), std::vector<json>{json::array({textItem("marked")})});

  host.clearReceived();
  engine.clearReceived();
  ui::unawaited(editor->cut());
  // For a markup the cut does nothing at all: it does not even write the text that a plain copy
  // would.
  EXPECT_TRUE(clipboardWrites().empty());
  EXPECT_TRUE(engine.receivedNamed("/Delete").empty());
  EXPECT_FALSE(markup->deleted());
}

// The real viewport at zoom 1 at the window's origin: page 0 lies under
// window points from (5, 5). A pasted text block takes the default face,
// which the processor serves.
class EditorElementPasteTest : public WithProcessor<FramedElementFixture> {
 protected:
  // Both element lists of the first page are loaded up front, and the requests this caused are
  // then cleared, so that a test sees only what its paste sends. The style reply must be in place
  // before a content text block is made.
  EditorElementPasteTest() {
    serveFaces({faceEntry("Helvetica", "Helvetica")});
    engine.replyLater("/Style.Ensure", json{{"index", 4}});
    loaded(page(0).annotations());
    loaded(page(0).contents());
    engine.clearReceived();
  }

  void holdInClipboard(json items) { host.reply("/Clipboard.Read", json{{"data", std::move(items)}}); }

  // Takes the same two steps from window to document to page that a paste point needs, so expected
  // positions follow the viewport instead of being fixed numbers.
  ui::Offset pagePoint(ui::Offset global) {
    return PDFViewport::documentToPage(pdfViewport->globalToDocument(global), page(0));
  }

  // Runs the loop before reading. Within this class the name hides the helper of the same name
  // that takes a list, a type and a rectangle.
  std::vector<json> inserted() {
    loop.runUntilIdle();
    return engine.receivedNamed("/Insert");
  }

  static ui::Rect insertedRect(const json& insert) { return rectFromJson(insert["props"]["rect"]); }

  LogCapture log;
};

TEST_F(EditorElementPasteTest, ARestoredReferenceIsSelectedAndNothingElseIsMade) {
  // Added after the page's annotations were loaded, so the element is not yet known to the page;
  // the paste has to bring it in before it can select it.
  engine.addRecord(1, "ANNOTATION", {{"id", 77}, {"type", AnnotationTypes::square()->type}, {"rect", {0, 0, 9, 9}}});
  engine.replyLater("/Paste", json{{"id", 77}});
  // Whatever else the item carries stays here: only the four fields reach the engine.
  const std::string nested = std::string(200000, '[') + std::string(200000, ']');
  // The text item comes first on purpose: a usable reference wins over it whatever the order.
  holdInClipboard(json::array(
      {textItem("words"),
       privateItem(R"({"documentId":5,"pageId":2,"id":4,"domain":"ANNOTATION","more":)" + nested + "}")}));

  ui::unawaited(pasteClipboardAt(*editor, {105, 205}));
  loop.runUntilIdle();

  const auto pastes = engine.receivedNamed("/Paste");
  ASSERT_EQ(pastes.size(), 1u);
  // The none mode pastes annotations.
  EXPECT_EQ(pastes[0]["_handler"], "PASTE");
  EXPECT_EQ(pastes[0]["domain"], "ANNOTATION");
  // This is the page pasted onto, with id 1; the page id 2 inside the data below names where the
  // element was copied from.
  EXPECT_EQ(pastes[0]["pageId"], 1);
  EXPECT_EQ(offsetFromJson(pastes[0]["topLeft"]), pagePoint({105, 205}));
  EXPECT_EQ(pastes[0]["data"], json({{"documentId", 5}, {"pageId", 2}, {"id", 4}, {"domain", "ANNOTATION"}}));
  EXPECT_TRUE(inserted().empty());
  ASSERT_NE(editor->selectedElement(), nullptr);
  EXPECT_EQ(editor->selectedElement()->id(), 77);
}

TEST_F(EditorElementPasteTest, AnUnusableOrRefusedReferenceFallsBackToThePublicText) {
  const struct {
    const char* name;
    std::string reference;
    bool refused;  // the engine's "/Paste" fails
    bool posted;
  } cases[] = {
      {"refused", R"({"documentId":5,"pageId":2,"id":4,"domain":"ANNOTATION"})", true, true},
      {"text ids", R"({"documentId":"5","pageId":"2","id":"4","domain":"ANNOTATION"})", false, false},
      {"id 0", R"({"documentId":5,"pageId":2,"id":0,"domain":"ANNOTATION"})", false, false},
      {"domain X", R"({"documentId":5,"pageId":2,"id":4,"domain":"X"})", false, false},
      // Nested deeper than any reference: written by some other program.
      {"nested", std::string(200000, '[') + std::string(200000, ']'), false, false},
  };
  for (const auto& c : cases) {
    engine.clearReceived();
    if (c.refused)
      engine.replyLater("/Paste", json{{"_success", false}, {"_error", "no such document"}, {"_errorCode", 3}});
    holdInClipboard(json::array({privateItem(c.reference), textItem("words")}));
    // The log keeps growing over the cases, so each one is measured against the count before it.
    const int warningsBefore = countLogged(log, "Private paste failed! ");

    ui::unawaited(pasteClipboardAt(*editor, {105, 205}));
    loop.runUntilIdle();

    EXPECT_EQ(engine.receivedNamed("/Paste").size(), c.posted ? 1u : 0u) << c.name;
    EXPECT_EQ(countLogged(log, "Private paste failed! "), warningsBefore + 1) << c.name;
    // The engine's own reason must show up in the log too, not just the general warning.
    if (c.refused) EXPECT_EQ(countLogged(log, "no such document"), 1) << c.name;
    const auto inserts = inserted();
    ASSERT_EQ(inserts.size(), 1u) << c.name;
    EXPECT_EQ(inserts[0]["props"]["type"], AnnotationTypes::text()->type) << c.name;
    EXPECT_EQ(inserts[0]["props"]["Contents"], "words") << c.name;
    ASSERT_NE(editor->selectedElement(), nullptr) << c.name;
    EXPECT_EQ(editor->selectedElement()->type(), AnnotationTypes::text()) << c.name;
  }
}

TEST_F(EditorElementPasteTest, TextBecomesAFreeTextOrATextBlockCentredOnThePointByItsLength) {
  const ui::Offset at = pagePoint({205, 305});
  const struct {
    bool content;
    int length;
    double width;
  } cases[] = {{false, 29, 120}, {false, 30, 200}, {true, 50, 360}, {true, 3, 120}};
  for (const auto& c : cases) {
    // The cast gives both branches of the conditional one common type.
    setMode(c.content ? static_cast<Mode&>(editor->contentMode()) : editor->noneMode());
    engine.clearReceived();
    holdInClipboard(json::array({textItem(std::string(c.length, 'x'))}));

    ui::unawaited(pasteClipboardAt(*editor, {205, 305}));
    const auto inserts = inserted();

    ASSERT_EQ(inserts.size(), 1u) << c.length;
    EXPECT_EQ(inserts[0]["_handler"], c.content ? "CONTENT" : "ANNOTATION") << c.length;
    // The height is 0 at insertion because only the width is chosen from the text; the element
    // gets its height once its layout is known, as the next test shows.
    EXPECT_EQ(insertedRect(inserts[0]), ui::Rect::fromCenter(at, c.width, 0)) << c.length;
  }
}

// A pasted free text goes to the engine with the layout shown, as a typed
// one does, so that the file draws it in the fonts the screen shows, and
// stands one line high about the point.
TEST_F(EditorElementPasteTest, APastedFreeTextIsSentWithItsLayout) {
  holdInClipboard(json::array({textItem("p\u00e4\u5c71")}));
  ui::unawaited(pasteClipboardAt(*editor, {205, 305}));
  ASSERT_EQ(inserted().size(), 1u);
  // The layout follows the insertion in an update of its own, and the last update is the one that
  // counts.
  const auto updates = engine.receivedNamed("/Update");
  ASSERT_FALSE(updates.empty());
  const json sent = updates.back().value("props", json::object());
  ASSERT_TRUE(sent.contains("@paragraph")) << json(updates);
  // These are code points, one for each character: three entries, although the text takes 1 + 2 +
  // 3 = 6 bytes in UTF-8. The character literal becomes the number 0x70 in the JSON array.
  EXPECT_EQ(sent["@paragraph"]["unicodes"], json::array({'p', 0xe4, 0x5c71}));
  EXPECT_EQ(sent["Contents"], "p\u00e4\u5c71");
  ASSERT_NE(editor->selectedElement(), nullptr);
  const ui::Rect rect = editor->selectedElement()->rect();
  EXPECT_GT(rect.height(), 10);
  // The rectangle has grown equally up and down from the zero height it was inserted with, so its
  // middle is still at the pasted point; the tolerance allows for rounding.
  EXPECT_NEAR(rect.center().dy, pagePoint({205, 305}).dy, 0.5);
}

TEST_F(EditorElementPasteTest, APointOnNoPageAndAClipboardWithNothingUsableMakeNothing) {
  // Beside the first page: the page lookup goes by height alone, the paste
  // does not.
  holdInClipboard(json::array({textItem("words")}));
  ui::unawaited(pasteClipboardAt(*editor, {2000, 100}));
  EXPECT_TRUE(inserted().empty());

  // None of these can be used: a format that is neither text nor private, a format that is not a
  // string, and an entry that is not an object. They must be passed over without an error, even
  // though the point itself lies on the page.
  holdInClipboard(json::array({json{{"format", "pdf"}, {"url", "/tmp/x.pdf"}}, json{{"format", 3}}, json("text")}));
  ui::unawaited(pasteClipboardAt(*editor, {105, 205}));
  loop.runUntilIdle();
  EXPECT_TRUE(inserted().empty());
  EXPECT_EQ(editor->selectedElement(), nullptr);
}

TEST_F(EditorElementPasteTest, ThePasteCommandPastesNearTheViewsCentre) {
  pdfViewport->resize({600, 800}, 1);
  // A resize takes effect only after this delay, so the centre is read afterwards.
  loop.advance(PDFViewport::kResizeDelay);
  const ui::Offset centre = pdfViewport->globalRect().center();
  // The point may differ from one paste to the next, so several are tried and each is checked
  // against a range instead of one position.
  for (int i = 0; i < 5; ++i) {
    engine.clearReceived();
    holdInClipboard(json::array({textItem("words")}));
    ui::unawaited(editor->paste());
    const auto inserts = inserted();
    ASSERT_EQ(inserts.size(), 1u);
    const ui::Offset point = insertedRect(inserts[0]).center();
    // The limits are those of commandPastePoint for 0 and 99: from 100 left and 90 above the
    // centre to 1 left and 9 below it, turned into page coordinates.
    const ui::Offset from = pagePoint(centre + ui::Offset(-100, -90));
    const ui::Offset to = pagePoint(centre + ui::Offset(-1, 9));
    EXPECT_GE(point.dx, from.dx);
    EXPECT_LE(point.dx, to.dx);
    EXPECT_GE(point.dy, from.dy);
    EXPECT_LE(point.dy, to.dy);
  }
}

}  // namespace
}  // namespace folivra::testing
