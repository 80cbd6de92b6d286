/*
 * Passes the newest frame from the thread that delivers it to the one that draws it. Deliver swaps
 * the kept frame and CopyPixelBuffer converts it, both under one mutex.
 */
#include "host/core/frame_texture.h"

#include "host/core/frame_pixels.h"

namespace gui {

FrameTexture::FrameTexture(EngineLibrary& engine) : engine_(engine) {}

FrameTexture::~FrameTexture() {
  if (frame_) engine_.destroyFrame(frame_);
}

FrameTexture::Delivery FrameTexture::Deliver(ZELKFrame* frame) {
  Delivery delivery;
  delivery.metrics = engine_.frameMetrics(frame);
  std::lock_guard lock(mutex_);
  if (delivery.metrics.empty()) {
    delivery.markAvailable = frame_ != nullptr;
    return delivery;
  }
  // Freed under the lock, so a copy in progress cannot lose the frame it is reading.
  if (frame_) engine_.destroyFrame(frame_);
  frame_ = frame;
  delivery.markAvailable = true;
  return delivery;
}

const PixelBufferView* FrameTexture::CopyPixelBuffer() {
  std::lock_guard lock(mutex_);
  if (!frame_) return nullptr;
  const EngineFramePixels pixels = engine_.framePixels(frame_);
  if (!ConvertToRgba(pixels, pixels_)) return nullptr;
  // The view points into pixels_, so its contents last until the next conversion overwrites them.
  view_ = {pixels_.data(), static_cast<std::size_t>(pixels.width), static_cast<std::size_t>(pixels.height)};
  return &view_;
}

}  // namespace gui
