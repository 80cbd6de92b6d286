#pragma once

#include <memory>

#include "pdf/src/bucket.h"
#include "pdf/src/document.h"
#include "pdf/src/page.h"
#include "tests/support/pointer_event.h"
#include "tests/support/test_elements.h"
#include "tests/support/viewport_fixture.h"
#include "ui/gestures/events.h"
#include "ui/rendering/proxy_box.h"

namespace folivra::testing {

// A loaded two-page document on a fake engine that keeps element records,
// with the real viewport at zoom 1 on its first frame, laid out at the
// window's origin: window, view and document coordinates coincide. Page 1
// starts at y 1066.
class FramedElementFixture : public ViewportFixture {
 protected:
  FramedElementFixture() {
    engine.serveElementStores();
    openViewport(layout({kPortrait, kPortrait}));
    frame(1, 0, 0);
    pdfViewport->bindContext(box);
  }

  PDFPage& page(int index = 0) { return *editor->getPageAtIndex(index); }

  // The page's store, loaded (empty).
  BucketBase& loaded(BucketBase& store) {
    ui::unawaited(store.ensureLoaded());
    loop.runUntilIdle();
    return store;
  }

  std::shared_ptr<TestElement> inserted(BucketBase& store, const ElementTypePtr& kind, const ui::Rect& rect) {
    auto element = makeTestElement(store, kind, rect);
    ui::unawaited(store.insert(element));
    loop.runUntilIdle();
    return element;
  }

  void setMode(Mode& mode) {
    editor->setMode(mode);
    loop.advance(Editor::kModeSwitchDelay);
  }

  static ui::PointerEvent pointer(ui::PointerEventType type, ui::Offset at, int buttons = ui::kPrimaryButton) {
    return pointerAt(type, at, buttons);
  }

  // The view's render object, detached: its coordinates are the window's.
  ui::RenderConstrainedBox box{ui::BoxConstraints{}};
};

}  // namespace folivra::testing
