/*
 * Wraps each copy function on its way to the inner registrar and watches what it returns; the
 * other calls pass straight through. The wrappers share one flag, so the callback fires for the
 * first picture of any texture, not once per texture.
 */
#include "host/core/first_picture_mark.h"

#include <utility>

namespace gui {

FirstPictureMark::FirstPictureMark(TextureRegistrar& inner, std::function<void()> reached)
    : inner_(inner), once_(std::make_shared<Once>()) {
  once_->reached = std::move(reached);
}

std::int64_t FirstPictureMark::registerPixelBufferTexture(CopyPixelBuffer copy) {
  return inner_.registerPixelBufferTexture(
      [once = once_, copy = std::move(copy)](std::size_t width, std::size_t height) -> const PixelBufferView* {
        const PixelBufferView* view = copy(width, height);
        // A texture without pixels yet draws nothing.
        const bool drawn = view && view->buffer && view->width > 0 && view->height > 0;
        // The atomic exchange gives false to one caller alone, even when two textures are copied
        // at the same moment.
        if (drawn && !once->done.exchange(true) && once->reached) once->reached();
        return view;
      });
}

void FirstPictureMark::markFrameAvailable(std::int64_t textureId) { inner_.markFrameAvailable(textureId); }

void FirstPictureMark::unregisterTexture(std::int64_t textureId, std::function<void()> done) {
  inner_.unregisterTexture(textureId, std::move(done));
}

}  // namespace gui
