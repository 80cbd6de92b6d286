// The page content store: what its records become, the elements it makes,
// the content attributes and preferences.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/geometry_json.h"
#include "pdf/src/content/content_attribute_set.h"
#include "pdf/src/content/content_bucket.h"
#include "pdf/src/content/content_image.h"
#include "pdf/src/content/content_prefs.h"
#include "pdf/src/content/content_text.h"
#include "tests/support/element_fixture.h"
#include "tests/support/fake_content_paragraph.h"
#include "tests/support/processor_fixture.h"

namespace folivra::testing {
namespace {

using nlohmann::json;

// The content mode loads the font faces: the processor serves them.
class ContentStoreTest : public WithProcessor<ElementFixture> {
 protected:
  ContentStoreTest() { serveFaces({faceEntry("Helvetica", "Helvetica")}); }

  // The cast is unchecked, so it holds only while the page's contents are a ContentBucket; a page
  // with another kind of bucket would make each use of it undefined.
  ContentBucket& store() { return static_cast<ContentBucket&>(page().contents()); }

  FakeContentParagraphs paragraphs;
};

TEST_F(ContentStoreTest, EveryContentRecordLoadsAndOneOfNoContentKindIsSkipped) {
  // Five records, three of which may become content elements: 2 has a type the store does not
  // know, and 5 belongs to the annotations. The ids have a gap on purpose, so that the checks
  // below also show the order is kept after a skip.
  engine.addRecord(1, "CONTENT", {{"id", 1}, {"type", "Text"}, {"rect", {0, 0, 100, 20}}});
  engine.addRecord(1, "CONTENT", {{"id", 2}, {"type", "Widget"}, {"rect", {0, 30, 100, 50}}});
  engine.addRecord(1, "CONTENT", {{"id", 3}, {"type", "Image"}, {"rect", {0, 60, 100, 160}}});
  engine.addRecord(1, "CONTENT", {{"id", 4}, {"type", "Redact"}, {"rect", {0, 200, 100, 220}}});
  engine.addRecord(1, "ANNOTATION", {{"id", 5}, {"type", "Link"}, {"rect", {0, 0, 50, 10}}});

  // The future completes as the loop runs; the assertion after it guards the calls of value()
  // further down.
  ui::Future<std::vector<BucketBase::ElementPtr>> elements = store().elements();
  loop.runUntilIdle();
  ASSERT_TRUE(elements.isCompleted());
  // The flags come from dynamic_cast, not from type(), because record 4 says "Redact" and must
  // still be built as a ContentText.
  struct Loaded {
    std::int64_t id;
    bool text;
    bool image;
  };
  std::vector<Loaded> loaded;
  for (const auto& element : elements.value())
    loaded.push_back({element->id(), dynamic_cast<ContentText*>(element.get()) != nullptr,
                      dynamic_cast<ContentImage*>(element.get()) != nullptr});
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_TRUE(loaded[0].id == 1 && loaded[0].text);
  EXPECT_TRUE(loaded[1].id == 3 && loaded[1].image);
  EXPECT_TRUE(loaded[2].id == 4 && loaded[2].text) << "a redaction record is a text block";
  EXPECT_EQ(elements.value()[2]->type(), ContentTypes::text());
  // Exactly one report: the skipped record is logged once with its type in quotes, and the loaded
  // records and the annotation add nothing.
  ASSERT_EQ(log.reports().size(), 1u);
  EXPECT_NE(log.reports()[0].text.find("\"Widget\""), std::string::npos);
  // The content's load took the annotations with it: in the content mode a
  // link is hit above the text.
  EXPECT_TRUE(page().annotations().isLoaded());
  // The link covers x 0 to 50 and y 0 to 10, inside the first text's 100 by 20. So (10, 5) lies in
  // both and must give the link, while (80, 5) lies in the text alone.
  editor->setMode(editor->contentMode());
  loop.runUntilIdle();
  EXPECT_EQ(store().getElementAtPointNow({10, 5})->id(), 5);
  EXPECT_EQ(store().getElementAtPointNow({80, 5})->id(), 1);
}

TEST_F(ContentStoreTest, NewTextsAndImagesCarryTheirInsertionProps) {
  const ui::Rect rect = ui::Rect::fromLTRB(10, 20, 110, 40);
  struct Case {
    const char* name;
    std::shared_ptr<PDFElement> element;
    json expected;
  };
  // The seven UTF-8 bytes of the second case become four codes. C3 A9 is 0xE9; the last four bytes
  // are U+1D11E, which less 0x10000 is 0xD11E, whose upper ten bits give 0xD800 + 0x34 and lower
  // ten 0xDC00 + 0x11E. An image carries either "rect" or "topLeft", depending on which argument
  // it was made with.
  const Case cases[] = {
      {"empty text", store().createText(rect), {{"rect", {10, 20, 110, 40}}, {"type", "Text"}, {"codes", json::array()}}},
      // Code units, not characters: the clef is a surrogate pair.
      {"text", store().createText(rect, "a\xC3\xA9\xF0\x9D\x84\x9E"),
       {{"rect", {10, 20, 110, 40}}, {"type", "Text"}, {"codes", {0x61, 0xE9, 0xD834, 0xDD1E}}}},
      {"image over a rectangle", store().createImage("/pics/a.png", rect),
       {{"type", "Image"}, {"filePath", "/pics/a.png"}, {"rect", {10, 20, 110, 40}}}},
      {"image at a corner", store().createImage("/pics/a.png", std::nullopt, ui::Offset{5, 6}),
       {{"type", "Image"}, {"filePath", "/pics/a.png"}, {"topLeft", {5, 6}}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.element->props(), c.expected) << c.name;
    EXPECT_FALSE(c.element->inserted()) << c.name;
    EXPECT_EQ(c.element->domain(), "CONTENT") << c.name;
  }
  // Making an element does not put it in the store: four were created above, and the store is
  // still empty.
  EXPECT_TRUE(store().elementsNow().empty());
}

// A new text block wraps within the paper: a block that would reach past
// a side, made by a click near the edge or by a paste, is moved in, and
// none is wider than the paper, so that no typed or pasted line runs off it.
TEST_F(ContentStoreTest, ANewTextBlockLiesWithinThePaperAcross) {
  const ui::Rect paper = page().paperRect();
  struct Case {
    const char* name;
    ui::Rect made;
    ui::Rect expected;
  };
  // The expected sides follow from the paper's own. The block past the right would end at right +
  // 150, so it moves left by 150 and keeps its width of 200. Only the block wider than the paper
  // loses width, and it then starts at the left side. Top and height stay as given in each case.
  const Case cases[] = {
      {"inside", ui::Rect::fromLTWH(paper.left + 10, 20, 200, 0),
       ui::Rect::fromLTWH(paper.left + 10, 20, 200, 0)},
      {"past the right", ui::Rect::fromLTWH(paper.right - 50, 20, 200, 0),
       ui::Rect::fromLTWH(paper.right - 200, 20, 200, 0)},
      {"past the left", ui::Rect::fromLTWH(paper.left - 30, 20, 200, 40),
       ui::Rect::fromLTWH(paper.left, 20, 200, 40)},
      {"wider than the paper", ui::Rect::fromLTWH(paper.left + 10, 20, paper.width() + 100, 0),
       ui::Rect::fromLTWH(paper.left, 20, paper.width(), 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store().createText(c.made, "words")->props()["rect"], rectToJson(c.expected)) << c.name;
  }
}

TEST_F(ContentStoreTest, AttributesReadAndWriteContentProperties) {
  struct Case {
    const char* name;
    json props;
    std::uint32_t color;
    std::string face;
    double fontSize;
  };
  // A missing value and one of the wrong JSON type read alike: colour 0, an empty face and size
  // 12, with no exception thrown.
  const Case cases[] = {
      {"set", {{"color", 0xFF336699u}, {"textMetrics", {{"face", "Times"}, {"fontSize", 18}, {"align", "center"}}}},
       0xFF336699u, "Times", 18},
      {"missing", json::object(), 0, "", 12},
      {"mistyped", {{"color", "red"}, {"textMetrics", 3}}, 0, "", 12},
  };
  for (const Case& c : cases) {
    // The set works on the object it is given and writes into it, as the second half of this test
    // shows, so each constant case needs a copy of its own that outlives the set.
    json props = c.props;
    ContentAttributeSet attributes(ContentTypes::text(), PropSource(props));
    EXPECT_EQ(attributes.color(), c.color) << c.name;
    ASSERT_NE(attributes.text(), nullptr) << c.name;
    EXPECT_EQ(attributes.text()->face(), c.face) << c.name;
    EXPECT_EQ(attributes.text()->fontSize(), c.fontSize) << c.name;
    EXPECT_EQ(attributes.thickness(), std::nullopt) << c.name;
    EXPECT_EQ(attributes.ending(), std::nullopt) << c.name;
  }

  json props = json::object();
  ContentAttributeSet text(ContentTypes::text(), PropSource(props));
  // setValueImpl returns just the part it wrote, while props gathers both writes. A caller can
  // thus record one change without comparing the whole object.
  EXPECT_EQ(text.setValueImpl(Attribute::color, std::uint32_t{0xFF00FF00}), json({{"color", 0xFF00FF00u}}));
  EXPECT_EQ(text.setValueImpl(Attribute::rect, ui::Rect::fromLTRB(1, 2, 3, 4)), json({{"rect", {1, 2, 3, 4}}}));
  EXPECT_EQ(props, json({{"color", 0xFF00FF00u}, {"rect", {1, 2, 3, 4}}}));
  // The rect can be written but is not offered for inspection; an image offers nothing, even over
  // props that hold a colour.
  EXPECT_EQ(text.inspectable(), (std::vector<Attribute>{Attribute::color, Attribute::text}));
  EXPECT_TRUE(ContentAttributeSet(ContentTypes::image(), PropSource(props)).inspectable().empty());
}

TEST_F(ContentStoreTest, PreferencesGiveTextBlocksBlackHelvetica14AndKeepChoicesInTheirStore) {
  ContentPrefs& prefs = contentPrefs();
  ui::unawaited(prefs.ensureLoaded());
  loop.runUntilIdle();
  // 4278190080 is 0xFF000000, opaque black. Images have no defaults, which reads as an empty
  // object and not as null.
  EXPECT_EQ(prefs.getValuesForType(*ContentTypes::text()),
            json({{"color", 4278190080u}, {"textMetrics", {{"face", "Helvetica"}, {"fontSize", 14.0}, {"align", "left"}}}}));
  EXPECT_EQ(prefs.getValuesForType(*ContentTypes::image()), json::object());

  // The mode's attribute set writes through to the preferences: the new colour reaches the host's
  // store under "Text" once the loop has run, and the font size keeps its default.
  std::unique_ptr<AttributeSet> defaults = editor->contentMode().getAttributes(ContentTypes::text());
  defaults->setColor(0xFF112233);
  loop.runUntilIdle();
  EXPECT_EQ(host.store("contentPrefs")["Text"]["color"], 0xFF112233u);
  EXPECT_EQ(defaults->text()->fontSize(), 14.0);
}

TEST_F(ContentStoreTest, TheContentModeTintsLinksWhileCurrentAndSavesContentEditsWhenLeft) {
  // A selection and a dirty page are set up before the mode changes, so that entering can be seen
  // to drop the first and leave the second unsaved.
  auto selected = inserted(store(), ContentTypes::text(), ui::Rect::fromLTRB(0, 0, 50, 50));
  ui::unawaited(editor->select(selected));
  deliver(json{{"_name", "/Document.OnPageContentShallowDirty"}, {"pageIndex", 1}});
  engine.replyLater("/ShallowSave", json{{"_success", true}});
  engine.clearReceived();
  // Keeps the order of sending, which the checks on left[0] and left[1] rely on. Messages are
  // taken, not just read: otherwise the overlay sent on entering would be counted again after
  // leaving.
  auto overlayAndSaves = [this] {
    std::vector<json> messages;
    for (const json& message : takeSent())
      if (message["_name"] == "/Paint.LinkOverlay" || message["_name"] == "/ShallowSave") messages.push_back(message);
    return messages;
  };

  editor->setMode(editor->contentMode());
  std::vector<json> entered = overlayAndSaves();
  ASSERT_EQ(entered.size(), 1u);
  EXPECT_EQ(entered[0]["color"], 1142851813);
  EXPECT_EQ(editor->selectedElement(), nullptr);
  EXPECT_TRUE(contentPrefs().loaded());

  // Leaving saves first and then clears the tint with colour 0. The dirty page was announced by
  // index 1, but the save names it by page id 2.
  editor->setMode(editor->noneMode());
  std::vector<json> left = overlayAndSaves();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0]["_name"], "/ShallowSave");
  EXPECT_EQ(left[0]["pageId"], 2);
  EXPECT_EQ(left[1]["_name"], "/Paint.LinkOverlay");
  EXPECT_EQ(left[1]["color"], 0);
  EXPECT_TRUE(editor->document().shallowDirtyPages().empty());
}

}  // namespace
}  // namespace folivra::testing
