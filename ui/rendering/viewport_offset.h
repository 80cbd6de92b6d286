#pragma once

#include <functional>
#include <memory>

#include "ui/foundation/change_notifier.h"

namespace ui {

// How far a viewport's content is scrolled, as the viewport sees it. The
// viewport reports its size and its content's extents during layout; the
// offset may answer that it moved (to stay within new extents), and the
// viewport then lays out again. Listeners hear of every move the viewport must
// show. A scroll position (widgets/scroll_position.h) is the usual one.
class ViewportOffset : public ChangeNotifier {
 public:
  virtual double pixels() const = 0;
  // Returns false when accepting the dimension moved the offset.
  virtual bool applyViewportDimension(double viewportDimension) = 0;
  // Returns false when the new extents moved the offset, so that the
  // viewport's layout is stale.
  virtual bool applyContentDimensions(double minScrollExtent, double maxScrollExtent) = 0;
  // Moves the offset during layout without telling anyone, to keep what the
  // user sees in place when content above it changed size.
  virtual void correctBy(double correction) = 0;
};

// An offset that never moves; for viewports nobody scrolls.
class FixedViewportOffset : public ViewportOffset {
 public:
  explicit FixedViewportOffset(double pixels = 0) : pixels_(pixels) {}
  double pixels() const override { return pixels_; }
  bool applyViewportDimension(double) override { return true; }
  bool applyContentDimensions(double, double) override { return true; }
  void correctBy(double correction) override { pixels_ += correction; }

 private:
  double pixels_;
};

// A viewport's hold on its offset: the offset and the viewport's listener,
// removed when either changes or the viewport goes away.
class ViewportOffsetHolder {
 public:
  ViewportOffsetHolder() = default;
  ViewportOffsetHolder(const ViewportOffsetHolder&) = delete;
  ViewportOffsetHolder& operator=(const ViewportOffsetHolder&) = delete;
  ~ViewportOffsetHolder() { set(nullptr, {}); }

  const std::shared_ptr<ViewportOffset>& get() const { return offset_; }
  // Returns false when `offset` is the one held already.
  bool set(std::shared_ptr<ViewportOffset> offset, std::function<void()> onMove) {
    if (offset == offset_) return false;
    if (offset_) offset_->removeListener(listener_);
    offset_ = std::move(offset);
    if (offset_) listener_ = offset_->addListener(std::move(onMove));
    return true;
  }

 private:
  std::shared_ptr<ViewportOffset> offset_;
  ListenerId listener_{};
};

}  // namespace ui
