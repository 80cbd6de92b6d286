/*
 * Passes a viewport notification through two gates before the owner hears of it: a refusal by the
 * owner records it as pending, and a requested skip swallows it. A replay takes the same path as a
 * live change.
 */
#include "pdf/src/viewport_position_listener.h"

#include "base/src/logger.h"
#include "pdf/src/viewport.h"

namespace folivra {

PDFViewportPositionListener::PDFViewportPositionListener(PDFViewport& viewport, std::string tag,
                                                         std::function<bool()> shouldApply,
                                                         std::function<void()> onChanged,
                                                         PDFViewportPositionListenType listenType)
    : viewport_(viewport),
      tag_(std::move(tag)),
      shouldApply_(std::move(shouldApply)),
      onChanged_(std::move(onChanged)),
      listenType_(listenType) {
  listener_ = followed().addListener([this] { onViewportChanged(); });
}

PDFViewportPositionListener::~PDFViewportPositionListener() { dispose(); }

ui::Listenable& PDFViewportPositionListener::followed() const {
  if (listenType_ == PDFViewportPositionListenType::position) return viewport_.frameNotifier();
  return viewport_.mostVisiblePageNotifier();
}

// Clearing the id lets the destructor run after an explicit call without touching the viewport
// again.
void PDFViewportPositionListener::dispose() {
  if (!listener_) return;
  followed().removeListener(*listener_);
  listener_.reset();
}

void PDFViewportPositionListener::onViewportChanged() {
  // Asked before the skip is looked at, so a held change leaves the skip set and its replay uses
  // it up.
  if (!shouldApply_()) {
    hasPendingChange_ = true;
    return;
  }
  if (skipNext_) {
    skipNext_ = false;
    return;
  }
  onChanged_();
}

void PDFViewportPositionListener::applyPendingChanges() {
  Logger::debug("[" + tag_ + "] * applyPendingChanges " + (hasPendingChange_ ? "true" : "false"));
  if (!hasPendingChange_) return;
  // Cleared before the replay, because an owner that still refuses sets it again.
  hasPendingChange_ = false;
  onViewportChanged();
}

}  // namespace folivra
