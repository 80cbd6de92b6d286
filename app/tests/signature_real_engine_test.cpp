// A signature drawn in the add-signature dialog, placed on a page by the
// signature tool against the real engine, saved and read back.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/svg_icon.h"
#include "pdf/src/annotation/annotation_bucket.h"
#include "pdf/src/annotation/annotation_insert_session.h"
#include "pdf/src/annotation/signature_sample.h"
#include "pdf/src/document.h"
#include "pdf/src/page.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/pointer_event.h"
#include "tests/support/real_engine.h"
#include "tests/support/scratch_folder.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/builders.h"
#include "ui/widgets/key.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/routes.h"
#include "workspace/arena/add_signature_hook.h"
#include "test_paths.h"

namespace folivra {
namespace {

using nlohmann::json;
using Type = ui::PointerEventType;

// Holds the steps the test needs around the real engine: reaching the first page's annotations,
// closing an editor completely, and drawing a signature in a widget tree of its own.
class SignatureRealEngineTest : public testing::RealEngineFixture {
 protected:
  // The cast is unchecked and the page is looked up by index, so the document must have loaded
  // first.
  AnnotationBucket& annotationsOf(Editor& opened) {
    return static_cast<AnnotationBucket&>(opened.getPageAtIndex(0)->annotations());
  }

  // Waits for the editor's future and for the relay to report everything closed, since the same
  // file is opened again afterwards. The editor is destroyed only then, and references to it, such
  // as `first` in the test, must not be used after this call.
  void closeEditor(const testing::EngineRelay& relay) {
    ui::Future<void> closing = editor->close();
    ASSERT_TRUE(runUntil([&] { return closing.isCompleted() && relay.allClosed(); }));
    editor.reset();
  }

  // Shows the dialog for `opened` as an arena would and draws one stroke
  // on its pad, then DONE. The tester's loop runs meanwhile.
  void drawSignature(Editor& opened) {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    ui::WidgetTester tester({800, 600});
    // Filled in by the route's builder while `pumpWidget` runs. The dialog needs a context below
    // the navigator, and the null check stops the helper if the route was never built.
    ui::BuildContext* page = nullptr;
    tester.pumpWidget(ui::Theme({
        .data = MyThemeManager::light(),
        .child = testing::withAppTexts(ui::Navigator({
            .onGenerateRoute = [&page](const ui::RouteSettings& s) -> std::shared_ptr<ui::Route> {
              return std::make_shared<ui::PageRouteBuilder>(ui::PageRouteBuilder::Args{
                  .settings = s,
                  .pageBuilder = [&page](ui::BuildContext&, ui::Animation<double>&) -> ui::WidgetRef {
                    return ui::Builder({.builder = [&page](ui::BuildContext& context) -> ui::WidgetRef {
                      page = &context;
                      return ui::SizedBox::expand();
                    }});
                  },
              });
            },
        })),
    }));
    ASSERT_NE(page, nullptr);
    ui::Future<void> shown = showAddSignatureDialog(*page, opened);
    tester.pumpAndSettle();
    const ui::Offset pad = tester.getTopLeft(ui::find::byKey(ui::ValueKey("SigningPad")));
    // The stroke is a press at (20, 60) from the pad's corner and three moves, four points in all.
    // The saved annotation is checked against that number.
    ui::TestGesture stroke = tester.startGesture(pad + ui::Offset{20, 60});
    for (const ui::Offset at : {ui::Offset{60, 20}, ui::Offset{100, 80}, ui::Offset{160, 30}}) stroke.moveTo(pad + at);
    stroke.up();
    tester.pump();
    tester.tap(ui::find::text("DONE"));
    tester.pumpAndSettle();
    // The future completes once the dialog has gone, so this shows that DONE closed it.
    EXPECT_TRUE(shown.isCompleted());
  }
};

TEST_F(SignatureRealEngineTest, ADrawnSignaturePlacedOnAPageIsAnInkAnnotationAfterSaving) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host);
  testing::ScratchFolder folder;
  const std::string file = (folder.path() / "signed.pdf").string();
  // Works on a copy because the test saves into the file, and the sample PDF has to stay as it is
  // for other runs.
  std::filesystem::copy_file(std::filesystem::path(test_paths::samplePdfs()) / "pdflatex-4-pages.pdf", file);

  Editor& first = openEditor(file);
  ASSERT_TRUE(runUntil([&] { return first.loaded(); }));
  ASSERT_TRUE(first.success());
  ui::Future<bool> samplesLoaded = SignatureSampleManager::instance().ensureLoaded();
  ASSERT_TRUE(runUntil([&] { return samplesLoaded.isCompleted(); }));
  // The list must start empty, so that the drawn signature is the sole sample and therefore the
  // one the tool places.
  ASSERT_TRUE(SignatureSampleManager::instance().samples().empty());

  drawSignature(first);
  ASSERT_EQ(SignatureSampleManager::instance().samples().size(), 1u);
  EXPECT_EQ(SignatureSampleManager::instance().samples()[0]->pathList().paths().size(), 1u);

  // The signature tool places the drawn sample where the page is clicked.
  first.setMode(first.annotationMode());
  loop.advance(Editor::kModeSwitchDelay);
  // The page's annotations are loaded before an insert session is created, so the new element
  // joins a finished list.
  ui::Future<std::vector<BucketBase::ElementPtr>> loading = annotationsOf(first).elements();
  ASSERT_TRUE(runUntil([&] { return loading.isCompleted(); }));
  // Lets the guard time pass before the session is opened. The assertion on `openNewInsertSession`
  // stops the test if the editor refuses it.
  loop.advance(Editor::kInsertSessionGuard);
  first.annotationMode().setActiveType(AnnotationTypes::signature());
  auto session = std::dynamic_pointer_cast<AnnotationInsertSession>(annotationsOf(first).createInsertSession());
  ASSERT_TRUE(first.openNewInsertSession(session));
  session->setInsertOnClick(true);
  // Press and release at the same point make a click and not a drag, which is what
  // `setInsertOnClick` is for.
  session->push(testing::pointerAt(Type::down, {200, 300}));
  session->push(testing::pointerAt(Type::up, {200, 300}));
  // Placing involves the engine and takes several turns of the loop. It is finished when the
  // session has ended and the new element is selected, and saving earlier could miss it.
  ASSERT_TRUE(runUntil([&] { return !first.currentInsertSession() && first.selectedElement(); }));

  ui::Future<bool> saving = first.save();
  // The result is read only after completion, and a failed save ends the test here instead of
  // showing up later as a missing annotation.
  ASSERT_TRUE(runUntil([&] { return saving.isCompleted(); }));
  ASSERT_TRUE(saving.value());
  closeEditor(relay);

  Editor& reopened = openEditor(file);
  ASSERT_TRUE(runUntil([&] { return reopened.loaded(); }));
  ASSERT_TRUE(reopened.success());
  AnnotationBucket& store = annotationsOf(reopened);
  // Asks the engine for its raw records, so the checks see what the file holds and not what the
  // application's own classes make of it.
  ui::Future<NativeMessagePtr> reading = store.postMessage(json{{"_name", "/Load"}, {"pageId", store.page().pageId()}});
  ASSERT_TRUE(runUntil([&] { return reading.isCompleted(); }));
  std::vector<json> inks;
  for (const json& record : (*reading.value())["data"])
    if (record.value("type", "") == "Ink") inks.push_back(record);
  // Other kinds of annotation are filtered out above, and a record without a type counts as an
  // empty string. On failure the whole reply is printed.
  ASSERT_EQ(inks.size(), 1u) << reading.value()->toString();
  EXPECT_EQ(inks[0]["@type"], "FVSignature");
  ASSERT_EQ(inks[0]["InkList"].size(), 1u);
  // One press and three moves give four points, so the release adds none and saving drops none.
  EXPECT_EQ(inks[0]["InkList"][0].size(), 4u) << "the point pressed and the points the pointer moved through";
  closeEditor(relay);
}

}  // namespace
}  // namespace folivra
