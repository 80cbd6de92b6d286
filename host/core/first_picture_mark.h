#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "host/os/texture_registrar.h"

namespace gui {

// Stands between the engine bridge and the toolkit's textures and calls
// `reached` once, the first time the toolkit takes pixels of a texture to
// draw them: the first page of a document is in the window's picture then.
// A measuring aid (the start of the whole program up to its first page);
// the copy may run on the toolkit's raster thread, so `reached` must be
// safe to call there.
class FirstPictureMark final : public TextureRegistrar {
 public:
  FirstPictureMark(TextureRegistrar& inner, std::function<void()> reached);

  std::int64_t registerPixelBufferTexture(CopyPixelBuffer copy) override;
  void markFrameAvailable(std::int64_t textureId) override;
  void unregisterTexture(std::int64_t textureId, std::function<void()> done) override;

 private:
  TextureRegistrar& inner_;
  // Shared with the copy functions, which may outlive a call on this object.
  struct Once {
    std::atomic<bool> done{false};
    std::function<void()> reached;
  };
  std::shared_ptr<Once> once_;
};

}  // namespace gui
