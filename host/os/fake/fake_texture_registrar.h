#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "host/os/texture_registrar.h"

namespace gui {

// Textures for tests: the copy functions stay callable until the test
// completes the unregistrations, as a toolkit that is still drawing would.
class FakeTextureRegistrar final : public TextureRegistrar {
 public:
  std::map<std::int64_t, CopyPixelBuffer> registered;
  std::vector<std::int64_t> marked;
  std::vector<std::int64_t> unregistered;

  std::int64_t registerPixelBufferTexture(CopyPixelBuffer copy) override {
    registered[nextId_] = std::move(copy);
    return nextId_++;
  }
  void markFrameAvailable(std::int64_t textureId) override { marked.push_back(textureId); }
  void unregisterTexture(std::int64_t textureId, std::function<void()> done) override {
    unregistered.push_back(textureId);
    pending_.push_back({textureId, std::move(done)});
  }

  // Asks the texture for its pixels, as the raster thread does.
  const PixelBufferView* copy(std::int64_t textureId) { return registered.at(textureId)(0, 0); }
  // The toolkit has stopped drawing: the copy functions go, the completions run.
  void completeUnregistrations() {
    for (auto& [id, done] : std::exchange(pending_, {})) {
      registered.erase(id);
      if (done) done();
    }
  }

 private:
  std::int64_t nextId_ = 1;
  std::vector<std::pair<std::int64_t, std::function<void()>>> pending_;
};

}  // namespace gui
