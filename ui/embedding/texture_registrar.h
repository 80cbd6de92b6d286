#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "ui/foundation/change_notifier.h"
#include "ui/painting/image.h"

namespace ui {

// Pixels a texture hands over: rows of exactly width × 4 bytes, one after
// the other, each pixel R, G, B, A (not premultiplied). The memory stays the
// texture owner's; it must stay valid until the copy callback is called
// again or the texture is unregistered.
struct PixelBuffer {
  const std::uint8_t* buffer = nullptr;
  std::size_t width = 0;
  std::size_t height = 0;
};

// Asked for the texture's current pixels when a frame draws it; the
// requested size is the size it will be drawn at, in device pixels, which
// the owner may ignore. Returns null when there is nothing to show.
using PixelBufferCopy = std::function<const PixelBuffer*(std::size_t width, std::size_t height)>;

// The external textures of one engine: pictures made outside the toolkit
// (the PDF engine's pages) that widgets draw (see Texture). Ids are unique
// among the textures registered at the same time and never 0 or negative.
// Loop thread only.
class TextureRegistrar {
 public:
  TextureRegistrar();
  ~TextureRegistrar();
  TextureRegistrar(const TextureRegistrar&) = delete;
  TextureRegistrar& operator=(const TextureRegistrar&) = delete;

  // The registrar made last and still alive (one per engine).
  static TextureRegistrar* instance();

  std::int64_t registerTexture(PixelBufferCopy copy);
  // The texture has new pixels: the widgets that show it repaint, asking the
  // copy callback again. False for an unknown id.
  bool markTextureFrameAvailable(std::int64_t id);
  // Forgets the texture. The copy callback is never called after this
  // returns; `completion` then runs as a task of the loop.
  void unregisterTexture(std::int64_t id, std::function<void()> completion = {});
  bool isRegistered(std::int64_t id) const { return textures_.count(id) != 0; }

  // --- For the widgets that draw textures ---

  // The texture's current picture, copied once per available frame; a null
  // image when the texture is unknown or has nothing to show.
  Image currentFrame(std::int64_t id, std::size_t width, std::size_t height);
  // Notifies when the texture has a new frame or goes away; null for an
  // unknown id.
  Listenable* frames(std::int64_t id);

 private:
  struct Entry {
    std::shared_ptr<PixelBufferCopy> copy;
    std::unique_ptr<ChangeNotifier> frames = std::make_unique<ChangeNotifier>();
    Image cached;
    bool stale = true;
  };
  std::map<std::int64_t, Entry> textures_;
  std::int64_t nextId_ = 1;
  TextureRegistrar* previous_ = nullptr;
};

}  // namespace ui
