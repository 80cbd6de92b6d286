/*
 * Chooses the bar for a selected element and computes where an ordinary bar goes. forElement looks
 * at the element's kind first and then casts to the matching class, giving null when there is no
 * bar for it. The choice is made anew on each call and reads the element's present state.
 * placeBeside is plain geometry on the rectangles it is given and does not look at elementVisible.
 */
#include "workspace/arena/floatingbar/floatingbar.h"

#include <algorithm>

#include "pdf/src/annotation/annotation.h"
#include "pdf/src/annotation/annotation_link.h"
#include "pdf/src/annotation/annotation_text.h"
#include "pdf/src/content/content_image.h"
#include "pdf/src/content/content_text.h"
#include "pdf/src/element.h"
#include "ui/widgets/state_coroutine.h"
#include "workspace/arena/floatingbar/annotation_floatingbar.h"
#include "workspace/arena/floatingbar/annotation_note_floatingbar.h"
#include "workspace/arena/floatingbar/image_floatingbar.h"
#include "workspace/arena/floatingbar/link_actionbar.h"
#include "workspace/arena/floatingbar/text_editing_floatingbar.h"

namespace folivra {

ui::Rect Floatingbar::placeBeside(const FloatingbarPlacement& placement, double width) {
  const ui::Rect& view = placement.view;
  const ui::Rect& element = placement.element;
  const ui::Rect shared = element.intersect(view);
  // An element that only touches the view's edge shares no area with it and counts as out of view.
  if (shared.width() <= 0 || shared.height() <= 0) {
    return ui::Rect::fromOffsetSize(kOutOfView, {width, kHeight});
  }
  const double gap = placement.handlePadding + kGap;
  double top = 0;
  // With the view's top at 0 the element has to start below 154 for the bar to go above. At 200,
  // with a handle padding of 4, the gap is 20 and top is 200 - 38 - 20 = 142, so the bar ends at
  // 180.
  if (element.top - view.top - 40 > kRoom) {
    top = element.top - kHeight - gap;
  } else if (view.bottom - element.bottom > kRoom) {
    top = element.bottom + gap;
  } else {
    top = element.center().dy - kHeight / 2;
  }
  // The right-hand bound wins in a view too narrow for the margins.
  double left = std::max(element.center().dx - width / 2, view.left + kMargin);
  // For a width of 300 and an element centred at 50 in a view from 0 to 800, -100 is raised to 8,
  // and the right-hand bound of 492 leaves it there.
  left = std::min(left, view.right - width - kMargin);
  return ui::Rect::fromLTWH(left, top, width, kHeight);
}

namespace {

// The text bar's delete action: the element goes, with its undo step.
std::function<void()> deleting(const std::shared_ptr<PDFElement>& element) {
  // The weak pointer keeps the bar from prolonging the element's life, and the deleted() test
  // makes a repeated press harmless to an element already gone.
  return [weak = std::weak_ptr<PDFElement>(element)] {
    if (auto shown = weak.lock(); shown && !shown->deleted()) {
      ui::unawaited(shown->deleteElement(), "FLTB.Para.Delete");
    }
  };
}

// The text bar over `storage`, which `owner` keeps alive.
std::shared_ptr<const Floatingbar> textBar(const std::shared_ptr<PDFElement>& owner, TextStorage& storage) {
  // This shared_ptr points at the storage but shares the owner's reference count: the bar keeps
  // the whole element alive, and the storage is never deleted on its own. The storage must
  // therefore live as long as its owner.
  return std::make_shared<const TextEditingFloatingbar>(std::shared_ptr<TextStorage>(owner, &storage),
                                                        deleting(owner));
}

}  // namespace

std::shared_ptr<const Floatingbar> Floatingbar::forElement(const std::shared_ptr<PDFElement>& element) {
  if (!element) return nullptr;
  const ElementTypePtr& kind = element->type();
  if (kind == ContentTypes::text()) {
    auto block = std::dynamic_pointer_cast<ContentText>(element);
    // Only a paragraph model that can be styled has a bar.
    auto* storage = block ? dynamic_cast<TextStorage*>(&block->paragraph()) : nullptr;
    return storage ? textBar(element, *storage) : nullptr;
  }
  if (kind == ContentTypes::image()) {
    auto image = std::dynamic_pointer_cast<ContentImage>(element);
    if (!image) return nullptr;
    // Decided at call time, so the same image gets the crop bar or the ordinary one depending on
    // whether it is being edited when the bar is asked for.
    if (image->isEditing()) return std::make_shared<const ImageCropFloatingbar>(image);
    return std::make_shared<const ImageFloatingbar>(image);
  }
  auto annotation = std::dynamic_pointer_cast<Annotation>(element);
  if (!annotation) return nullptr;
  if (kind == AnnotationTypes::note()) return std::make_shared<const AnnotationNoteFloatingbar>(annotation);
  if (kind == AnnotationTypes::text()) {
    auto freeText = std::dynamic_pointer_cast<AnnotationText>(annotation);
    return freeText ? textBar(element, freeText->textStorage()) : nullptr;
  }
  if (kind == AnnotationTypes::link()) {
    auto link = std::dynamic_pointer_cast<AnnotationLink>(annotation);
    return link ? std::make_shared<const LinkActionbar>(link) : nullptr;
  }
  // Built once, on the first call that gets this far. An annotation kind that is neither listed
  // here nor handled above gets no bar.
  static const std::vector<ElementTypePtr> withAnnotationBar{
      AnnotationTypes::highlight(), AnnotationTypes::underline(), AnnotationTypes::strikeout(),
      AnnotationTypes::stamp(),     AnnotationTypes::signature(), AnnotationTypes::line(),
      AnnotationTypes::ink(),       AnnotationTypes::square(),    AnnotationTypes::circle()};
  if (std::find(withAnnotationBar.begin(), withAnnotationBar.end(), kind) != withAnnotationBar.end()) {
    return std::make_shared<const AnnotationFloatingbar>(annotation);
  }
  return nullptr;
}

}  // namespace folivra
