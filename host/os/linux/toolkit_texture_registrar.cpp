#include "host/os/linux/toolkit_texture_registrar.h"

#include <memory>

#include "ui/embedding/texture_registrar.h"

namespace gui {

std::int64_t ToolkitTextureRegistrar::registerPixelBufferTexture(CopyPixelBuffer copy) {
  // The toolkit's description of the pixels lives beside the copy function,
  // valid until its next call, as the toolkit expects.
  auto pixels = std::make_shared<ui::PixelBuffer>();
  return registrar_.registerTexture(
      [copy = std::move(copy), pixels](std::size_t width, std::size_t height) -> const ui::PixelBuffer* {
        const PixelBufferView* view = copy(width, height);
        if (!view) return nullptr;
        *pixels = {view->buffer, view->width, view->height};
        return pixels.get();
      });
}

void ToolkitTextureRegistrar::markFrameAvailable(std::int64_t textureId) {
  registrar_.markTextureFrameAvailable(textureId);
}

void ToolkitTextureRegistrar::unregisterTexture(std::int64_t textureId, std::function<void()> done) {
  registrar_.unregisterTexture(textureId, std::move(done));
}

}  // namespace gui
