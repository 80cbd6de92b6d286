#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/src/svg_icon.h"
#include "pdf/src/annotation/annotation_text.h"
#include "pdf/src/bucket.h"
#include "pdf/src/editor.h"
#include "pdf/src/element.h"
#include "pdf/src/page.h"
#include "pdf/src/widgets/document_scroll_view.h"
#include "test_paths.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/document_view_fixture.h"
#include "tests/support/fake_para_service.h"
#include "tests/support/free_text_fields.h"
#include "tests/support/processor_fixture.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/listenable_builder.h"
#include "ui/widgets/overlay.h"
#include "ui/widgets/text_field.h"
#include "workspace/arena/editor_widget.h"

namespace folivra::testing {

// The editor view's document scroll view with its four layers over a
// two-page document on the fake engine, at the window's origin at zoom 1 in
// an 800 × 600 window: window and document coordinates coincide on page 0.
// It rebuilds as the editor view does, on frames, modes and selections.
// The engine keeps element records and edits text blocks.
class EditorViewFixture : public WithProcessor<DocumentViewFixture> {
 protected:
  EditorViewFixture() {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    serveFaces({faceEntry("Helvetica", "Helvetica")});
    engine.serveElementStores();
    savedOverlay_ = AnnotationText::measuringOverlay();
  }
  ~EditorViewFixture() override {
    if (tester) tester->pumpWidget(ui::SizedBox::shrink());
    AnnotationText::measuringOverlay() = savedOverlay_;
  }

  void show(ui::ThemeData theme = MyThemeManager::light(), bool framed = true) {
    if (!editor) openViewport(layout({kPortrait, kPortrait}));
    if (!tester) tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
    overlayContext_ = nullptr;
    AnnotationText::measuringOverlay() = [this]() -> ui::OverlayState* {
      return overlayContext_ ? ui::Overlay::of(*overlayContext_) : nullptr;
    };
    Editor* shown = editor.get();
    auto entry = ui::OverlayEntry::create({.builder = [this, shown](ui::BuildContext& context) -> ui::WidgetRef {
      overlayContext_ = &context;
      return ui::ListenableBuilder({
          .listenables = {&shown->modeNotifier(), &shown->selectionCounter(), &pdfViewport->frameNotifier()},
          .builder = [shown](ui::BuildContext&, const ui::WidgetRef&) -> ui::WidgetRef {
            return DocumentScrollView({.editor = shown, .layers = documentViewLayers(*shown)});
          },
      });
    }});
    tester->pumpWidget(withAppTexts(ui::Theme({.data = std::move(theme),
                                               .child = ui::Overlay({.initialEntries = {entry}})})));
    settle();
    // The view has given the viewport its size: the engine's frame brings
    // the pages in view, whose stores then load.
    if (framed) frame(1, 0, 0);
    settle();
  }

  void settle() {
    for (int round = 0; round < 3; ++round) {
      runLoops();
      tester->pump();
    }
    runLoops();
  }
  void advance(std::chrono::milliseconds time) {
    tester->pump();
    loop.advance(time);
    tester->pump(time);
    settle();
  }
  void setMode(Mode& mode) {
    editor->setMode(mode);
    advance(Editor::kModeSwitchDelay);
  }

  PDFPage& page(int index = 0) { return *editor->getPageAtIndex(index); }

  // The element of that engine id in the page's store, once loaded.
  template <class Kind = PDFElement>
  std::shared_ptr<Kind> element(BucketBase& store, std::int64_t id) {
    auto loading = store.elements();
    settle();
    if (loading.isCompleted())
      for (const auto& found : loading.value())
        if (found->id() == id) return std::dynamic_pointer_cast<Kind>(found);
    ADD_FAILURE() << "no element " << id;
    return nullptr;
  }
  void select(std::shared_ptr<PDFElement> element) {
    ui::unawaited(editor->select(std::move(element)));
    settle();
  }
  void tapAt(ui::Offset at) {
    tester->tapAt(at);
    settle();
  }

  FakeParaService paragraphs{engine};

 private:
  std::function<ui::OverlayState*()> savedOverlay_;
  ui::BuildContext* overlayContext_ = nullptr;
};

}  // namespace folivra::testing
