/*
 * Keeps a cached style for the selection or caret and turns style choices into changes. The
 * getters read only that cache, while the setters meet in applySelectionStyle, which either
 * replaces the cached style or passes a delta to update(). Refreshing the cache is asynchronous: a
 * task posted to the event loop finds the style index, loads the style and then notifies the
 * listeners. A generation number and a lifetime token are checked between these steps, so that an
 * overtaken refresh does not overwrite a newer one.
 */
#include <algorithm>

#include "base/src/stack_trace.h"
#include "pdf/src/face_manager.h"
#include "pdf/src/para/para.h"
#include "ui/foundation/event_loop.h"

// The style at the paragraph's selection or caret, and the style and
// alignment changes of the text floating bar.

namespace folivra {

namespace {

const ui::Color kDefaultColor(0xFF000000);

}  // namespace

std::optional<double> Para::currentFontSize() const {
  return currentStyle_ ? std::optional<double>(currentStyle_->fontSize()) : std::nullopt;
}

std::optional<ui::Color> Para::currentColor() const {
  return currentStyle_ ? std::optional<ui::Color>(currentStyle_->color()) : std::nullopt;
}

std::string Para::fontFamily() const {
  if (const FacePtr face = currentFace()) return face->name();
  return FaceManager::instance().defaultFace()->name();
}

double Para::fontSize() const { return currentFontSize().value_or(kDefaultFontSize); }

ui::Color Para::color() const { return currentColor().value_or(kDefaultColor); }

// Any alignment other than "center" and "right" reads as start.
ui::TextAlign Para::align() const {
  if (alignment_ == "center") return ui::TextAlign::center;
  if (alignment_ == "right") return ui::TextAlign::end;
  return ui::TextAlign::start;
}

void Para::setAlign(ui::TextAlign align) {
  switch (align) {
    case ui::TextAlign::start: setAlignment("left"); break;
    case ui::TextAlign::center: setAlignment("center"); break;
    case ui::TextAlign::end: setAlignment("right"); break;
    // Other alignments have no counterpart among the three names and change nothing.
    default: break;
  }
}

void Para::setFontFamily(const std::string& family) {
  applySelectionStyle(FaceManager::instance().findFace(family), std::nullopt, std::nullopt);
}

// A null face or an absent value leaves that attribute as it is, so each setter changes just one.
void Para::setFontSize(double size) { applySelectionStyle(nullptr, size, std::nullopt); }

void Para::setColor(ui::Color color) { applySelectionStyle(nullptr, std::nullopt, color); }

Para::StylePtr Para::caretStyle() const {
  return currentStyle_ && currentStyle_->isTransient() ? currentStyle_ : nullptr;
}

void Para::applySelectionStyle(FacePtr face, std::optional<double> fontSize, std::optional<ui::Color> color) {
  const ui::TextSelection selection = value_.selection;
  // Negative offsets cannot form a range to restyle, so the request is dropped with a warning.
  if (selection.baseOffset < 0 || selection.extentOffset < 0) {
    logWarn("selection is invalid! start: " + std::to_string(selection.start()) +
            ", end: " + std::to_string(selection.end()) + "\n" + currentStackTrace());
    return;
  }
  if (editing_ && selection.isCollapsed()) {
    // Nothing to restyle yet: the text typed next takes the choice. A style
    // update started before must not replace it when it finishes.
    ++styleGeneration_;
    FacePtr chosenFace = face ? face : currentFace();
    if (!chosenFace) chosenFace = FaceManager::instance().defaultFace();
    // Attributes that were not chosen come from the current style, so the new one is complete:
    // picking size 18 over 12-point black text keeps the face and the black. `this->` is needed
    // because the parameters hide the methods of the same name.
    currentStyle_ = std::make_shared<const PDFTextStyle>(
        std::move(chosenFace), fontSize.value_or(this->fontSize()), color.value_or(this->color()), true);
    notifyListeners();
    return;
  }
  // Outside editing the change covers the whole paragraph, whatever the selection; -1 stands for
  // the end of the text.
  const int start = editing_ ? selection.start() : 0;
  const int end = editing_ ? selection.end() : -1;
  update(std::make_shared<ParaLocalDeltaStyle>(start, end, std::move(face), fontSize, color));
}

// --- Current style ---

void Para::scheduleCurrentStyleUpdate(bool fromBackend) {
  // A local request advances the generation and so cancels the updates still pending: at 4 it
  // moves to 5, and a task holding 4 finds itself stale. A backend request shares the current
  // number and cancels nothing.
  if (!fromBackend) ++styleGeneration_;
  const std::uint64_t generation = styleGeneration_;
  std::weak_ptr<int> alive = lifetime_;
  ui::EventLoop::current().post([this, alive, generation, fromBackend] {
    if (styleUpdateIsStale(generation, fromBackend, alive)) return;
    ui::unawaited(updateCurrentStyle(generation, fromBackend), "paragraph style");
  });
}

bool Para::styleUpdateIsStale(std::uint64_t generation, bool fromBackend, const std::weak_ptr<int>& alive) const {
  // Expiry is tested first, so that no member is read once the paragraph is gone. The last
  // condition keeps a merged reply from replacing the style that the user picked at the caret.
  return alive.expired() || generation != styleGeneration_ || (fromBackend && editing_ && caretStyle());
}

ui::Future<void> Para::updateCurrentStyle(std::uint64_t generation, bool fromBackend) {
  std::weak_ptr<int> alive = lifetime_;
  StylePtr style;
  if (editing_) {
    std::optional<std::int64_t> id = co_await currentStyleId();
    // Each wait can let the paragraph go away or a newer request start, so staleness is tested
    // again after every one.
    if (!id || styleUpdateIsStale(generation, fromBackend, alive)) co_return;
    style = co_await owner_.loadStyle(*id);
    if (styleUpdateIsStale(generation, fromBackend, alive)) co_return;
  } else {
    style = backend_->unitedStyle();
  }
  currentStyle_ = std::move(style);
  notifyListeners();
}

ui::Future<std::optional<std::int64_t>> Para::currentStyleId() {
  // An unloaded mirror has no characters to ask, so the beginning style stands in.
  if (!backend_->inited()) co_return backend_->beginningStyle();
  std::weak_ptr<int> alive = lifetime_;
  std::vector<ParaChar> chars;
  try {
    // Through the queue, so that every edit queued before is included.
    chars = co_await backend_->chars();
  } catch (const ui::BrokenPromise&) {
    co_return std::nullopt;  // an undo replaced the backend; its reload updates the style
  }
  if (alive.expired()) co_return std::nullopt;
  if (chars.empty()) co_return backend_->beginningStyle();
  const int count = static_cast<int>(chars.size());
  const ui::TextSelection selection = value_.selection;
  if (selection.isCollapsed()) {
    const int offset = selection.baseOffset;
    // A caret takes the style of the unit before it: offset 5 reads index 4. Offset 0 has none
    // before it and reads index 0.
    const int index = offset == 0 ? 0 : offset - 1;
    // The engine may hold fewer characters than the editing text: index 7 with 5 characters
    // becomes 4.
    const int safe = std::clamp(index, 0, count - 1);
    if (safe != index)
      logWarn("[para] caret beyond the engine's characters, clamped: offset " + std::to_string(index) + ", chars " +
              std::to_string(count) + ", text " + std::to_string(value_.text.size()));
    co_return chars[safe].styleId;
  }
  // The lower bound stays on an existing character, even for a selection that starts past the last
  // one.
  const int low = std::clamp(selection.start(), 0, count - 1);
  const int high = std::min(selection.end(), count);
  const std::int64_t first = chars[low].styleId;
  // Mixed styles give -1, for which the owner loads a null style; the getters then report no value
  // or their defaults.
  for (int i = low; i < high; ++i)
    if (chars[i].styleId != first) co_return -1;
  co_return first;
}

}  // namespace folivra
