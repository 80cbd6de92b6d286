// The page content store against the real engine: a page's text blocks and
// images load as elements, and a deletion, its undo and an inserted image
// reach the saved file.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/undo_manager.h"
#include "pdf/src/content/content_bucket.h"
#include "pdf/src/content/content_image.h"
#include "pdf/src/content/content_text.h"
#include "pdf/src/document.h"
#include "pdf/src/page.h"
#include "tests/support/real_engine.h"
#include "tests/support/scratch_folder.h"
#include "test_paths.h"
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

  // Leaving the mode writes the edited page; then the file is saved.
  EXPECT_FALSE(first.document().shallowDirtyPages().empty());
  first.setMode(first.noneMode());
  loop.advance(Editor::kModeSwitchDelay);
  ASSERT_TRUE(runUntil([&] { return first.document().shallowDirtyPages().empty(); }));
  ui::Future<bool> saving = first.save();
  ASSERT_TRUE(runUntil([&] { return saving.isCompleted(); }));
  ASSERT_TRUE(saving.value());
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

}  // namespace
}  // namespace folivra
