// The page content store against the real engine: a page's text blocks and
// images load as elements, and a deletion, its undo and an inserted image
// reach the saved file.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/undo_manager.h"
#include "pdf/src/content/content_bucket.h"
#include "pdf/src/content/content_image.h"
#include "pdf/src/content/content_text.h"
#include "pdf/src/document.h"
#include "pdf/src/page.h"
#include "pdf/src/para/para.h"
#include "second_reader.h"
#include "test_paths.h"
#include "tests/support/pdf_objects.h"
#include "tests/support/real_engine.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/temporary_folder_scope.h"
#include "ui/painting/image.h"

namespace folivra {
namespace {

using nlohmann::json;

class ContentRealEngineTest : public testing::RealEngineFixture {
 protected:
  static ContentBucket& contentOf(Editor& opened, int pageIndex = 0) {
    return static_cast<ContentBucket&>(opened.getPageAtIndex(pageIndex)->contents());
  }

  std::vector<BucketBase::ElementPtr> load(ContentBucket& store) {
    ui::Future<std::vector<BucketBase::ElementPtr>> loading = store.elements();
    EXPECT_TRUE(runUntil([&] { return loading.isCompleted(); }));
    return loading.isCompleted() ? loading.value() : std::vector<BucketBase::ElementPtr>{};
  }

  // The ids the engine itself lists for the first page's content, read afresh.
  std::vector<std::int64_t> engineIds(Editor& opened) {
    ContentBucket& store = contentOf(opened);
    ui::Future<NativeMessagePtr> reading = store.postMessage(json{{"_name", "/Load"}, {"pageId", store.page().pageId()}});
    EXPECT_TRUE(runUntil([&] { return reading.isCompleted(); }));
    std::vector<std::int64_t> ids;
    if (!reading.isCompleted()) return ids;
    const json& data = (*reading.value())["data"];
    if (data.is_array())
      for (const json& record : data) ids.push_back(record.value("id", std::int64_t{0}));
    return ids;
  }

  // Leaving the mode writes the edited pages; then the file is saved.
  void leaveModeAndSave(Editor& opened) {
    opened.setMode(opened.noneMode());
    loop.advance(Editor::kModeSwitchDelay);
    ASSERT_TRUE(runUntil([&] { return opened.document().shallowDirtyPages().empty(); }));
    ui::Future<bool> saving = opened.save();
    ASSERT_TRUE(runUntil([&] { return saving.isCompleted(); }));
    ASSERT_TRUE(saving.value());
  }

  void await(ui::Future<void> step) {
    ASSERT_TRUE(runUntil([&] { return step.isCompleted(); }));
  }

  void closeEditor(const testing::EngineRelay& relay) {
    ui::Future<void> closing = editor->close();
    ASSERT_TRUE(runUntil([&] { return closing.isCompleted() && relay.allClosed(); }));
    editor.reset();
  }

  static bool near(const ui::Rect& a, const ui::Rect& b, double tolerance = 0.5) {
    return std::abs(a.left - b.left) <= tolerance && std::abs(a.top - b.top) <= tolerance &&
           std::abs(a.right - b.right) <= tolerance && std::abs(a.bottom - b.bottom) <= tolerance;
  }

  static bool contains(const std::vector<std::int64_t>& ids, std::int64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }
};

TEST_F(ContentRealEngineTest, ADeletionItsUndoAndAnInsertedImageReachTheSavedFile) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host);
  testing::ScratchFolder folder;
  const std::string file = (folder.path() / "content.pdf").string();
  std::filesystem::copy_file(std::filesystem::path(test_paths::samplePdfs()) / "pdflatex-4-pages.pdf", file);
  const std::string picture = (folder.path() / "patch.png").string();
  ASSERT_TRUE(ui::Image::filled(40, 20, ui::Color(0xFF3366AA)).savePng(picture));

  Editor& first = openEditor(file);
  ASSERT_TRUE(runUntil([&] { return first.loaded(); }));
  ASSERT_TRUE(first.success());
  first.setMode(first.contentMode());
  loop.advance(Editor::kModeSwitchDelay);

  // Every record is a text block or an image lying on the page's slot.
  ContentBucket& store = contentOf(first);
  const ui::Rect slot = ui::Rect::fromOffsetSize({}, store.page().rect().size());
  std::shared_ptr<ContentText> text;
  for (const BucketBase::ElementPtr& element : load(store)) {
    const bool isText = element->type() == ContentTypes::text(), isImage = element->type() == ContentTypes::image();
    EXPECT_TRUE(isText || isImage) << element->toString();
    EXPECT_EQ(isText, std::dynamic_pointer_cast<ContentText>(element) != nullptr) << element->toString();
    EXPECT_EQ(isImage, std::dynamic_pointer_cast<ContentImage>(element) != nullptr) << element->toString();
    const ui::Rect rect = element->rect();
    EXPECT_GT(element->id(), 0) << element->toString();
    EXPECT_TRUE(rect.width() > 0 && rect.height() > 0 && slot.expandToInclude(rect) == slot) << element->toString();
    if (isText && !text) text = std::dynamic_pointer_cast<ContentText>(element);
  }
  ASSERT_NE(text, nullptr) << "the page has text blocks";
  const std::int64_t textId = text->id();
  const ui::Rect textRect = text->rect();

  // Deleted, the block leaves the engine's list; undone, it comes back
  // under the same id.
  ui::Future<void> deleting = store.deleteElement(text);
  ASSERT_TRUE(runUntil([&] { return deleting.isCompleted(); }));
  EXPECT_FALSE(contains(engineIds(first), textId));
  ui::Future<void> undoing = first.undoManager().undo();
  ASSERT_TRUE(runUntil([&] { return undoing.isCompleted(); }));
  EXPECT_FALSE(text->deleted());
  EXPECT_TRUE(contains(engineIds(first), textId));

  const ui::Rect placed = ui::Rect::fromLTWH(100, 500, 80, 40);
  std::shared_ptr<ContentImage> image = store.createImage(picture, placed);
  ui::Future<bool> inserting = store.insert(image);
  ASSERT_TRUE(runUntil([&] { return inserting.isCompleted(); }));
  ASSERT_TRUE(inserting.value());
  EXPECT_GT(image->id(), 0);
  EXPECT_TRUE(near(image->rect(), placed)) << image->toString();
  EXPECT_TRUE(contains(engineIds(first), image->id()));

  EXPECT_FALSE(first.document().shallowDirtyPages().empty());
  leaveModeAndSave(first);
  closeEditor(relay);

  // Ids are the connection's own: the reopened page is matched by place.
  Editor& reopened = openEditor(file);
  ASSERT_TRUE(runUntil([&] { return reopened.loaded(); }));
  ASSERT_TRUE(reopened.success());
  bool textBack = false, imageThere = false;
  for (const BucketBase::ElementPtr& element : load(contentOf(reopened))) {
    if (element->type() == ContentTypes::text() && near(element->rect(), textRect)) textBack = true;
    if (element->type() == ContentTypes::image() && near(element->rect(), placed)) imageThere = true;
  }
  EXPECT_TRUE(textBack) << "the deleted, then restored text block";
  EXPECT_TRUE(imageThere) << "the inserted image";
  closeEditor(relay);
}

// A page whose lines "Alpha line here" and "Omega line there" a form draws
// at half size, which the page's content moves; `drawsItself` makes the form
// draw itself again after its lines.
void writeFormLinesPage(const std::filesystem::path& file, bool drawsItself) {
  const std::string page = "q 1 0 0 1 36 -40 cm /Fm Do Q";
  const std::string lines = std::string("BT /F1 24 Tf 72 720 Td (Alpha line here) Tj ET ") +
                            "BT /F1 24 Tf 72 600 Td (Omega line there) Tj ET" + (drawsItself ? " /Fm Do" : "");
  const std::string resources = std::string("<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>") +
                                (drawsItself ? " /XObject << /Fm 5 0 R >>" : "") + " >>";
  testing::writePdfObjects(
      file, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
             "/Resources << /XObject << /Fm 5 0 R >> >> >>",
             "<< /Length " + std::to_string(page.size()) + " >>\nstream\n" + page + "\nendstream",
             "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Matrix [0.5 0 0 0.5 100 100] /Resources " +
                 resources + " /Length " + std::to_string(lines.size()) + " >>\nstream\n" + lines + "\nendstream"});
}

// The host keeps a thumbnail's document open, with the fonts it drew: the
// edited line of a form is saved all the same. A form that draws itself
// cannot be written into: the user is told, and the document stays unsaved.
TEST_F(ContentRealEngineTest, ATextBlockEditedInAFormIsSavedOrTheFailureIsShown) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  testing::startEngineOnce();
  struct Case {
    const char* name;
    bool drawsItself;
  };
  for (const Case& c : {Case{"a form moved by the page", false}, Case{"a form that draws itself", true}}) {
    SCOPED_TRACE(c.name);
    testing::EngineRelay relay(messengers, host);
    testing::ScratchFolder folder;
    const std::filesystem::path file = folder.path() / "form.pdf";
    writeFormLinesPage(file, c.drawsItself);
    const std::string before = second_reader::popplerText(file.string(), 1);
    ZELKRaster* thumbnail = ZELK_RasterOpen(file.c_str(), "", nullptr);
    ASSERT_NE(thumbnail, nullptr);
    std::vector<std::uint8_t> pixels(std::size_t{100} * 130 * 4);
    ASSERT_EQ(ZELK_RasterRenderPage(thumbnail, 0, 100, 130, -1, pixels.data(), 100 * 4), 0);
    alerts->shown.clear();

    Editor& opened = openEditor(file.string());
    ASSERT_TRUE(runUntil([&] { return opened.loaded(); }));
    ASSERT_TRUE(opened.success());
    opened.setMode(opened.contentMode());
    loop.advance(Editor::kModeSwitchDelay);
    std::shared_ptr<ContentText> alpha;
    for (const BucketBase::ElementPtr& element : load(contentOf(opened))) {
      auto text = std::dynamic_pointer_cast<ContentText>(element);
      if (!text) continue;
      ui::Future<bool> loading = text->paragraph().init();
      ASSERT_TRUE(runUntil([&] { return loading.isCompleted(); }));
      if (text->paragraph().currentText() == u"Alpha line here") alpha = text;
    }
    ASSERT_NE(alpha, nullptr);

    // Typed as the user types: "Alpha" becomes "Zulu".
    ui::Future<void> selecting = opened.select(alpha);
    ASSERT_TRUE(runUntil([&] { return selecting.isCompleted(); }));
    opened.startEditSelectedElement();
    auto& para = dynamic_cast<Para&>(alpha->paragraph());
    para.updateWithTextEditingDelta(ui::TextEditingDeltaReplacement{u"Alpha line here", u"Zulu", {0, 5},
                                                                    ui::TextSelection::collapsed(4), ui::TextRange::empty()},
                                    TextEditingDeltaSource::action);
    ASSERT_TRUE(runUntil([&] { return opened.document().dirty(); }));

    ui::Future<bool> saving = opened.save();
    ASSERT_TRUE(runUntil([&] { return saving.isCompleted(); })) << "the save never ended";
    const std::string after = second_reader::popplerText(file.string(), 1);
    if (c.drawsItself) {
      EXPECT_FALSE(saving.value());
      EXPECT_TRUE(opened.document().dirty());
      ASSERT_EQ(alerts->shown.size(), 1u);
      EXPECT_EQ(alerts->shown[0].id, "save_failed_prompt");
      EXPECT_EQ(after, before);
    } else {
      EXPECT_TRUE(saving.value());
      EXPECT_FALSE(opened.document().dirty());
      EXPECT_TRUE(alerts->shown.empty());
      EXPECT_EQ(second_reader::qpdfProblems(file.string()), "");
      EXPECT_NE(after.find("Zulu line here"), std::string::npos) << after;
      EXPECT_NE(after.find("Omega line there"), std::string::npos) << after;
      EXPECT_EQ(after.find("Alpha"), std::string::npos) << after;
    }
    closeEditor(relay);
    ZELK_RasterClose(thumbnail);
  }
}

// A blank page, open in the content mode, with one plain picture on it for
// each test; what is saved is read by both second readers.
class MovedImageRealEngineTest : public ContentRealEngineTest {
 protected:
  void SetUp() override {
    ContentRealEngineTest::SetUp();
    if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
    testing::startEngineOnce();
    relay = std::make_unique<testing::EngineRelay>(messengers, host);
    image = openWithMovedImage(folder);
    ASSERT_NE(image, nullptr);
  }

  // "blank.pdf" in `folder`, one empty letter page, open in the content mode
  // with a plain picture placed at 160 by 80 and then moved once, so that the
  // image has a whole box of its own: [220, 300, 380, 380]. None when that fails.
  std::shared_ptr<ContentImage> openWithMovedImage(const testing::ScratchFolder& folder) {
    const std::filesystem::path file = folder.path() / "blank.pdf";
    testing::writePdfObjects(
        file, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"});
    const std::string picture = (folder.path() / "patch.png").string();
    if (!ui::Image::filled(80, 40, ui::Color(0xFF3366AA)).savePng(picture)) return nullptr;
    Editor& opened = openEditor(file.string());
    if (!runUntil([&] { return opened.loaded(); }) || !opened.success()) return nullptr;
    opened.setMode(opened.contentMode());
    loop.advance(Editor::kModeSwitchDelay);
    ContentBucket& store = contentOf(opened);
    load(store);
    std::shared_ptr<ContentImage> image = store.createImage(picture, ui::Rect::fromLTWH(200, 300, 160, 80));
    ui::Future<bool> inserting = store.insert(image);
    if (!runUntil([&] { return inserting.isCompleted(); }) || !inserting.value()) return nullptr;
    ui::Future<void> moving = image->setRect(ui::Rect::fromLTWH(220, 300, 160, 80));
    if (!runUntil([&] { return moving.isCompleted(); })) return nullptr;
    return image;
  }

  // Selects the image and crops it to `to` as the crop bar does.
  void crop(const std::shared_ptr<ContentImage>& image, const ui::Rect& to) {
    await(editor->select(image));
    image->startCrop();
    image->setCroppingRect(to);
    await(image->submitCrop());
  }

  // The saved file is sound, and both readers draw the picture filling
  // `shown` (in document units) and nothing beside it; in `colour` when given.
  static void expectDrawnOnlyIn(const std::filesystem::path& file, const ui::Rect& shown,
                                std::optional<ui::Color> colour = std::nullopt) {
    EXPECT_EQ(second_reader::qpdfProblems(file.string()), "");
    auto points = [](const ui::Rect& units) {
      return ui::Rect::fromLTRB((units.left - 5) * 0.75, (units.top - 3) * 0.75, (units.right - 5) * 0.75,
                                (units.bottom - 3) * 0.75);
    };
    const ui::Rect inside = points(shown.deflate(3)), around = points(shown.inflate(3));
    for (const second_reader::Picture& drawn : {second_reader::popplerPicture(file.string(), 1, 72),
                                                second_reader::ghostscriptPicture(file.string(), 1, 72)}) {
      ASSERT_FALSE(drawn.empty());
      EXPECT_GT(drawn.inkFractionIn(inside.left, inside.top, inside.right, inside.bottom), 0.95);
      EXPECT_EQ(drawn.inkIn(0, 0, 612, 792),
                drawn.inkIn(around.left, around.top, around.right, around.bottom));
      if (!colour) continue;
      const std::vector<double> mean = drawn.meanInkIn(inside.left, inside.top, inside.right, inside.bottom);
      ASSERT_EQ(mean.size(), 3u);
      EXPECT_NEAR(mean[0], colour->red(), 8);
      EXPECT_NEAR(mean[1], colour->green(), 8);
      EXPECT_NEAR(mean[2], colour->blue(), 8);
    }
  }

  // Leaves the mode, saves, closes, and reads the file.
  void expectSavedDrawnOnlyIn(const ui::Rect& shown, std::optional<ui::Color> colour = std::nullopt) {
    leaveModeAndSave(*editor);
    closeEditor(*relay);
    expectDrawnOnlyIn(folder.path() / "blank.pdf", shown, colour);
  }

  testing::ScratchFolder folder;
  std::unique_ptr<testing::EngineRelay> relay;
  std::shared_ptr<ContentImage> image;
};

// A cropped image turned: what the user then selects, moves and saves is
// the visible part where the engine draws it, not the box it had before the
// turn. The image was moved before it was cropped, so a stale
// whole box would also squeeze the picture on the next move.
TEST_F(MovedImageRealEngineTest, ATurnedCroppedImageIsSelectedAndMovedWhereItIsDrawn) {
  // The left quarter stays: 40 wide, 80 high, in a whole box centred on (300, 340).
  crop(image, ui::Rect::fromLTWH(220, 300, 40, 80));
  ASSERT_TRUE(near(image->rect(), ui::Rect::fromLTWH(220, 300, 40, 80))) << image->debugText();

  // Turned clockwise about that centre, the strip lies across above it.
  await(image->rotate(-90));
  EXPECT_TRUE(near(image->rect(), ui::Rect::fromLTRB(260, 260, 340, 300))) << image->debugText();
  await(image->setRect(image->rect().shift({0, 100})));
  EXPECT_TRUE(near(image->rect(), ui::Rect::fromLTRB(260, 360, 340, 400))) << image->debugText();

  // Two presses before the engine answers the first: half round about the
  // whole box, now centred on (300, 440).
  ui::Future<void> first = image->rotate(90), second = image->rotate(90);
  await(first);
  await(second);
  const ui::Rect shown = image->rect();
  EXPECT_TRUE(near(shown, ui::Rect::fromLTRB(260, 480, 340, 520))) << image->debugText();

  expectSavedDrawnOnlyIn(shown);
}

// Turned before it is cropped: the crop and the move after it start from
// the box the engine turned the whole image to, so the visible part keeps
// its shape.
TEST_F(MovedImageRealEngineTest, AnImageTurnedThenCroppedKeepsItsShapeWhenMoved) {
  // Turned clockwise about (300, 340), it stands 80 wide and 160 high.
  await(image->rotate(-90));
  ASSERT_TRUE(near(image->rect(), ui::Rect::fromLTRB(260, 260, 340, 420))) << image->debugText();

  // The upper half stays, then moves down.
  crop(image, ui::Rect::fromLTRB(260, 260, 340, 340));
  await(image->setRect(image->rect().shift({0, 100})));
  const ui::Rect shown = image->rect();
  EXPECT_TRUE(near(shown, ui::Rect::fromLTRB(260, 360, 340, 440))) << image->debugText();

  expectSavedDrawnOnlyIn(shown);
}

// A move's undo and redo set the engine's whole box directly. The image's
// own whole box and visible part follow, so that the selection stays on
// the picture and a later crop and move start from where it is drawn.
TEST_F(MovedImageRealEngineTest, AnUndoneOrRedoneMoveKeepsTheVisiblePartWhereTheImageIsDrawn) {
  UndoManager& history = editor->undoManager();

  // Moved back to where it was placed, then cropped to its left quarter and moved down.
  await(history.undo());
  ASSERT_TRUE(near(image->rect(), ui::Rect::fromLTWH(200, 300, 160, 80))) << image->debugText();
  crop(image, ui::Rect::fromLTWH(200, 300, 40, 80));
  await(image->setRect(image->rect().shift({0, 100})));
  const ui::Rect shown = image->rect();
  ASSERT_TRUE(near(shown, ui::Rect::fromLTWH(200, 400, 40, 80))) << image->debugText();

  // A nudge of the cropped image, undone and redone, and undone again.
  image->move(MoveDirection::right);
  await(history.undo());
  EXPECT_TRUE(near(image->rect(), shown)) << image->debugText();
  await(history.redo());
  EXPECT_TRUE(near(image->rect(), shown.shift({1, 0}))) << image->debugText();
  await(history.undo());
  EXPECT_TRUE(near(image->rect(), shown)) << image->debugText();

  expectSavedDrawnOnlyIn(shown);
}

// A turn and a replacement are undo steps like the move before them:
// undone in turn, the image goes back to its upright box before the move is
// undone, so the picture is never squeezed into the other box, and the
// replaced picture comes back; redone, both come again.
TEST_F(MovedImageRealEngineTest, ATurnAndAReplacementAreUndoneAndRedoneInTurnWithTheMoveBefore) {
  testing::TemporaryFolderScope temporaryFolderScope{folder.path()};
  UndoManager& history = editor->undoManager();
  const ui::Rect placed = ui::Rect::fromLTWH(200, 300, 160, 80), moved = placed.shift({20, 0});
  const ui::Rect turned = ui::Rect::fromLTRB(260, 260, 340, 420);
  const std::string green = (folder.path() / "green.png").string();
  ASSERT_TRUE(ui::Image::filled(30, 60, ui::Color(0xFF00AA00)).savePng(green));

  await(image->rotate(-90));
  ASSERT_TRUE(near(image->rect(), turned)) << image->debugText();
  await(image->replace(green));

  // Back through the replacement and the turn to the moved box, then the placed one.
  for (const ui::Rect& expected : {turned, moved, placed}) {
    await(history.undo());
    EXPECT_TRUE(near(image->rect(), expected)) << image->debugText();
  }
  for (const ui::Rect& expected : {moved, turned, turned}) {
    await(history.redo());
    EXPECT_TRUE(near(image->rect(), expected)) << image->debugText();
  }
  EXPECT_FALSE(history.canRedo());

  // The replacement undone once more: the first picture, turned, is saved.
  await(history.undo());
  ASSERT_TRUE(history.canRedo());
  expectSavedDrawnOnlyIn(turned, ui::Color(0xFF3366AA));
  // The closed document's history is over: the picture its redo step kept
  // is gone with it, as the tab's close leaves nothing behind.
  EXPECT_EQ(testing::filesUnderTemporaryFolder(), std::set<std::filesystem::path>{});
}

}  // namespace
}  // namespace folivra
