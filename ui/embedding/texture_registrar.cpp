#include "ui/embedding/texture_registrar.h"

#include "ui/foundation/event_loop.h"
#include "ui/painting/qt_types.h"

namespace ui {

namespace {
TextureRegistrar* currentRegistrar = nullptr;

Image imageFromRgba(const PixelBuffer& pixels) {
  if (!pixels.buffer || pixels.width == 0 || pixels.height == 0) return Image();
  if (pixels.width > INT32_MAX / 4 || pixels.height > INT32_MAX) return Image();
  const int width = int(pixels.width), height = int(pixels.height);
  QImage view(pixels.buffer, width, height, width * 4, QImage::Format_RGBA8888);
  // The owner may overwrite its buffer after the next copy request: keep a copy.
  return imageFromQImage(view.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}
}  // namespace

TextureRegistrar::TextureRegistrar() : previous_(currentRegistrar) { currentRegistrar = this; }

TextureRegistrar::~TextureRegistrar() {
  // Widgets that still show a texture let go of this registrar.
  while (!textures_.empty()) unregisterTexture(textures_.begin()->first);
  if (currentRegistrar == this) currentRegistrar = previous_;
}

TextureRegistrar* TextureRegistrar::instance() { return currentRegistrar; }

std::int64_t TextureRegistrar::registerTexture(PixelBufferCopy copy) {
  const std::int64_t id = nextId_++;
  Entry entry;
  entry.copy = std::make_shared<PixelBufferCopy>(std::move(copy));
  textures_.emplace(id, std::move(entry));
  return id;
}

bool TextureRegistrar::markTextureFrameAvailable(std::int64_t id) {
  auto it = textures_.find(id);
  if (it == textures_.end()) return false;
  it->second.stale = true;
  it->second.frames->notifyListeners();
  return true;
}

void TextureRegistrar::unregisterTexture(std::int64_t id, std::function<void()> completion) {
  auto it = textures_.find(id);
  if (it != textures_.end()) {
    // Widgets still showing it repaint without it; the notifier outlives
    // the notification even when a listener unregisters more textures.
    std::unique_ptr<ChangeNotifier> frames = std::move(it->second.frames);
    textures_.erase(it);
    frames->notifyListeners();
  }
  if (completion) EventLoop::current().post(std::move(completion));
}

Image TextureRegistrar::currentFrame(std::int64_t id, std::size_t width, std::size_t height) {
  auto it = textures_.find(id);
  if (it == textures_.end()) return Image();
  if (it->second.stale) {
    // Hold the callback: it may unregister its own texture while it runs.
    std::shared_ptr<PixelBufferCopy> copy = it->second.copy;
    const PixelBuffer* pixels = (*copy) ? (*copy)(width, height) : nullptr;
    Image image = pixels ? imageFromRgba(*pixels) : Image();
    it = textures_.find(id);
    if (it == textures_.end()) return Image();
    it->second.cached = std::move(image);
    it->second.stale = false;
  }
  return it->second.cached;
}

Listenable* TextureRegistrar::frames(std::int64_t id) {
  auto it = textures_.find(id);
  return it == textures_.end() ? nullptr : it->second.frames.get();
}

}  // namespace ui
