// Annotations against the real engine: a document's records decode, and a
// square drawn with the pointer is the engine's square record.

#include <filesystem>

#include <gtest/gtest.h>

#include "pdf/src/annotation/annotation_bucket.h"
#include "pdf/src/annotation/annotation_insert_session.h"
#include "pdf/src/annotation/annotation_prefs.h"
#include "pdf/src/document.h"
#include "pdf/src/page.h"
#include "prefs.h"
#include "tests/support/real_engine.h"
#include "tests/support/scratch_folder.h"
#include "test_paths.h"

namespace folivra {
namespace {

using nlohmann::json;
using Type = ui::PointerEventType;

class AnnotationRealEngineTest : public testing::RealEngineFixture {
 protected:
  AnnotationBucket& annotationsOf(Editor& opened, int pageIndex = 0) {
    return static_cast<AnnotationBucket&>(opened.getPageAtIndex(pageIndex)->annotations());
  }

  std::vector<BucketBase::ElementPtr> load(AnnotationBucket& store) {
    ui::Future<std::vector<BucketBase::ElementPtr>> loading = store.elements();
    EXPECT_TRUE(runUntil([&] { return loading.isCompleted(); }));
    return loading.isCompleted() ? loading.value() : std::vector<BucketBase::ElementPtr>{};
  }

  void closeEditor(const testing::EngineRelay& relay) {
    ui::Future<void> closing = editor->close();
    ASSERT_TRUE(runUntil([&] { return closing.isCompleted() && relay.allClosed(); }));
    editor.reset();
  }

  static ui::PointerEvent pointer(Type type, ui::Offset at) {
    ui::PointerEvent event;
    event.type = type;
    event.buttons = ui::kPrimaryButton;
    event.position = event.localPosition = at;
    return event;
  }
};

TEST_F(AnnotationRealEngineTest, ASquareDrawnWithThePointerIsTheEnginesSquareRecord) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host);
  testing::ScratchFolder folder;
  const std::string file = (folder.path() / "annotated.pdf").string();
  std::filesystem::copy_file(std::filesystem::path(test_paths::samplePdfs()) / "annotated_pdf.pdf", file);
  Prefs::instance().setAuthor("Ada");

  Editor& first = openEditor(file);
  ASSERT_TRUE(runUntil([&] { return first.loaded(); }));
  ASSERT_TRUE(first.success());
  const std::vector<BucketBase::ElementPtr> before = load(annotationsOf(first));
  EXPECT_FALSE(before.empty()) << "the page's records decode";
  for (const auto& element : before) EXPECT_TRUE(AnnotationType::supported(*element->type())) << element->toString();

  // Without a framed view the session takes the pointer's points as page points.
  first.setMode(first.annotationMode());
  loop.advance(Editor::kModeSwitchDelay);
  first.annotationMode().setActiveType(AnnotationTypes::square());
  auto session = std::dynamic_pointer_cast<AnnotationInsertSession>(annotationsOf(first).createInsertSession());
  ASSERT_TRUE(first.openNewInsertSession(session));
  session->setInsertOnClick(true);
  session->push(pointer(Type::down, {100, 100}));
  session->push(pointer(Type::move, {150, 160}));
  session->push(pointer(Type::up, {200, 220}));
  ASSERT_TRUE(runUntil([&] { return !first.currentInsertSession() && first.selectedElement(); }));
  ASSERT_NE(session->annotation(), nullptr);
  const std::int64_t id = session->annotation()->id();
  EXPECT_GT(id, 0);

  EXPECT_TRUE(runUntil([&] { return first.document().dirty(); }));

  // The engine's own record of the page, read afresh.
  AnnotationBucket& store = annotationsOf(first);
  ui::Future<NativeMessagePtr> reading = store.postMessage(json{{"_name", "/Load"}, {"pageId", store.page().pageId()}});
  ASSERT_TRUE(runUntil([&] { return reading.isCompleted(); }));
  json square;
  for (const json& record : (*reading.value())["data"])
    if (record.value("id", std::int64_t{0}) == id) square = record;
  ASSERT_TRUE(square.is_object()) << reading.value()->toString();
  EXPECT_EQ(square["type"], "Square");
  EXPECT_EQ(square["T"], "Ada");
  EXPECT_TRUE(square["M"].is_string() && tryParsePDFDate(square["M"].get<std::string>())) << square["M"];
  EXPECT_EQ(square["C"], AnnotationPrefs::kRed);
  EXPECT_EQ(square["@thickness"], 3.0);
  closeEditor(relay);
}

}  // namespace
}  // namespace folivra
