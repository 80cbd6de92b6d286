#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace gui {

// Packed R, G, B, A rows of exactly width × 4 bytes, owned by whoever gave it.
struct PixelBufferView {
  const std::uint8_t* buffer = nullptr;
  std::size_t width = 0;
  std::size_t height = 0;
};

// The toolkit's external textures: the application draws a texture by its id,
// and the toolkit asks the texture's copy function for pixels, possibly on
// another thread, after each frame was marked available.
class TextureRegistrar {
 public:
  // Gives the pixels to show, or null when there are none; the view stays
  // valid until the next call. The requested size is a hint.
  using CopyPixelBuffer = std::function<const PixelBufferView*(std::size_t width, std::size_t height)>;

  virtual ~TextureRegistrar() = default;

  // Gives the new texture's id, unique among the registered textures.
  virtual std::int64_t registerPixelBufferTexture(CopyPixelBuffer copy) = 0;
  virtual void markFrameAvailable(std::int64_t textureId) = 0;
  // `done` runs on the main thread once the copy function can no longer be
  // called; the registrar drops the copy function then.
  virtual void unregisterTexture(std::int64_t textureId, std::function<void()> done) = 0;
};

}  // namespace gui
