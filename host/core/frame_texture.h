#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host/os/engine_library.h"
#include "host/os/texture_registrar.h"

namespace gui {

// The newest frame of one engine connection and the pixels made from it. The
// main thread hands in frames; the toolkit's raster thread copies them out.
// Shared by the connection and the texture's copy function, so it lives until
// the toolkit can no longer ask for pixels.
class FrameTexture {
 public:
  // What the main thread must do for a delivered frame.
  struct Delivery {
    // Tell the toolkit that the texture has a new picture.
    bool markAvailable = false;
    // The "/Frame" message for the application; empty for none.
    std::string metrics;
  };

  explicit FrameTexture(EngineLibrary& engine);
  ~FrameTexture();
  FrameTexture(const FrameTexture&) = delete;
  FrameTexture& operator=(const FrameTexture&) = delete;

  // Main thread. A frame with metrics replaces (and frees) the kept one. A
  // frame without metrics stays the engine's; it only shows the kept frame again.
  Delivery Deliver(ZELKFrame* frame);
  // Raster thread: the kept frame as R, G, B, A, or null when there is none.
  const PixelBufferView* CopyPixelBuffer();

 private:
  EngineLibrary& engine_;
  std::mutex mutex_;
  ZELKFrame* frame_ = nullptr;
  std::vector<std::uint8_t> pixels_;
  PixelBufferView view_;
};

}  // namespace gui
