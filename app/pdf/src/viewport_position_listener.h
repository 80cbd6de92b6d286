#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui/foundation/change_notifier.h"

namespace folivra {

class PDFViewport;

// What a side panel follows of the viewport: every frame, or the most
// visible page.
enum class PDFViewportPositionListenType { position, mostVisiblePage };

// Lets a side panel follow its viewport while holding changes back as long
// as the panel cannot take them, and skip the one its own navigation causes.
// Several changes held back collapse into one. The owner disposes it before
// the viewport goes.
class PDFViewportPositionListener {
 public:
  PDFViewportPositionListener(PDFViewport& viewport, std::string tag, std::function<bool()> shouldApply,
                              std::function<void()> onChanged,
                              PDFViewportPositionListenType listenType);
  ~PDFViewportPositionListener();
  PDFViewportPositionListener(const PDFViewportPositionListener&) = delete;
  PDFViewportPositionListener& operator=(const PDFViewportPositionListener&) = delete;

  // Consumes the next change without calling back: set right before the
  // owner moves the viewport itself.
  void skipNext() { skipNext_ = true; }
  bool hasPendingChange() const { return hasPendingChange_; }
  // Replays a held change when the owner can now take it.
  void applyPendingChanges();
  // Stops listening; later changes reach nobody. Called again, does nothing.
  void dispose();

 private:
  ui::Listenable& followed() const;
  void onViewportChanged();

  PDFViewport& viewport_;
  std::string tag_;
  std::function<bool()> shouldApply_;
  std::function<void()> onChanged_;
  PDFViewportPositionListenType listenType_;
  bool skipNext_ = false;
  bool hasPendingChange_ = false;
  std::optional<ui::ListenerId> listener_;
};

}  // namespace folivra
