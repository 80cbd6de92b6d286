#pragma once

#include "host/os/texture_registrar.h"

namespace ui {
class TextureRegistrar;
}

namespace gui {

// The textures of the toolkit's engine, which draws them in the window.
class ToolkitTextureRegistrar final : public TextureRegistrar {
 public:
  explicit ToolkitTextureRegistrar(ui::TextureRegistrar& registrar) : registrar_(registrar) {}

  std::int64_t registerPixelBufferTexture(CopyPixelBuffer copy) override;
  void markFrameAvailable(std::int64_t textureId) override;
  void unregisterTexture(std::int64_t textureId, std::function<void()> done) override;

 private:
  ui::TextureRegistrar& registrar_;
};

}  // namespace gui
