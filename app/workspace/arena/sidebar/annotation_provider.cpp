/*
 * Flattens the document's pages and their annotations into one list, waiting on the engine page by
 * page. A version change reaches sync(), which starts a coroutine or, when one is under way, just
 * notes that another is wanted. run() wraps fill() to catch failures, and both ways of finishing
 * pass a noted request on to a timer. After a wait the code checks a weak reference to lifetime_
 * before touching members, because the provider may be gone by then.
 */
#include "workspace/arena/sidebar/annotation_provider.h"

#include <utility>

#include "pdf/src/annotation/annotation.h"
#include "pdf/src/annotation/annotation_text_markup.h"
#include "pdf/src/bucket.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/element_type.h"
#include "pdf/src/page.h"
#include "ui/foundation/timer.h"
#include <exception>
#include <string>

namespace folivra {

AnnotationProvider::AnnotationProvider(Editor& editor) : editor_(editor) {
  versionListener_ = editor_.document().annotationsVersion().addListener([this] { sync(); });
}

AnnotationProvider::~AnnotationProvider() { dispose(); }

void AnnotationProvider::dispose() {
  if (disposed_) return;
  disposed_ = true;
  editor_.document().annotationsVersion().removeListener(versionListener_);
  // Expires the weak references held by a waiting run, which then returns at its next check.
  lifetime_.reset();
}

void AnnotationProvider::sync() {
  if (disposed_) return;
  if (running_) {
    rerun_ = true;
    return;
  }
  ui::unawaited(run(), "AnnotationProvider.sync");
}

ui::Future<void> AnnotationProvider::run() {
  std::weak_ptr<int> alive = lifetime_;
  try {
    co_await fill();
  } catch (const std::exception& error) {
    if (alive.expired()) co_return;
    // fill() clears this itself when it succeeds. After a failure it must be cleared here, or
    // later sync() calls would just set rerun_ and start nothing.
    running_ = false;
    logWarn(std::string("annotation list: ") + error.what());
    // A change heard during the failed run still deserves its run.
    rerunIfChanged();
  }
}

ui::Future<void> AnnotationProvider::fill() {
  running_ = true;
  ++runs_;
  std::weak_ptr<int> alive = lifetime_;
  // Read before the first wait. A run that began with an empty list publishes page by page, while
  // a later one leaves the old list in place until the new one is whole.
  const bool firstFill = items_.empty();
  std::vector<std::shared_ptr<PDFPage>> pages = co_await editor_.document().getPagesWithAnnotations();
  if (alive.expired()) co_return;
  std::vector<Item> next;
  for (const std::shared_ptr<PDFPage>& page : pages) {
    std::vector<BucketBase::ElementPtr> elements = co_await page->annotations().elements();
    if (alive.expired()) co_return;
    std::vector<std::shared_ptr<Annotation>> listed;
    for (const BucketBase::ElementPtr& element : elements) {
      auto annotation = std::dynamic_pointer_cast<Annotation>(element);
      if (!annotation || annotation->deleted() || annotation->type() == AnnotationTypes::link()) continue;
      listed.push_back(std::move(annotation));
    }
    if (listed.empty()) continue;
    next.push_back(page);
    for (const std::shared_ptr<Annotation>& annotation : listed) {
      next.push_back(annotation);
      if (auto* markup = dynamic_cast<AnnotationTextMarkup*>(annotation.get())) {
        co_await markup->ensureContextSnippetsLoaded();
        if (alive.expired()) co_return;
      }
    }
    if (firstFill) {
      items_ = next;
      notifyListeners();
    }
  }
  items_ = std::move(next);
  notifyListeners();
  running_ = false;
  rerunIfChanged();
}

void AnnotationProvider::rerunIfChanged() {
  // The exchange clears the request as it reads it, so three changes during one run lead to a
  // single sync().
  if (std::exchange(rerun_, false)) rerunTimer_ = ui::Timer(ui::Duration::zero(), [this] { sync(); });
}

int AnnotationProvider::getItemIndex(const PDFPage& page) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const auto* held = std::get_if<std::shared_ptr<PDFPage>>(&items_[i]);
    if (held && held->get() == &page) return static_cast<int>(i);
  }
  return -1;
}

int AnnotationProvider::getItemIndex(const Annotation& annotation) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const auto* held = std::get_if<std::shared_ptr<Annotation>>(&items_[i]);
    if (held && held->get() == &annotation) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace folivra
