#pragma once

#include <cstdint>
#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "base/src/native_message.h"
#include "pdf/src/text_style.h"
#include "ui/foundation/future.h"
#include "ui/painting/geometry.h"

namespace folivra {

// What a paragraph backend needs of the paragraph that owns it: the engine
// connection of its text block, the block's rectangle, the view's zoom and
// the document's style table. The paragraph of a content text element
// implements it; tests put a double in its place.
class ParaHost {
 public:
  using StylePtr = std::shared_ptr<const PDFTextStyle>;

  virtual ~ParaHost() = default;

  // Posts a paragraph message for the block, adding its "id" and "pageId";
  // the reply, a failure reply, or the empty message when it was dropped.
  virtual ui::Future<NativeMessagePtr> postMessage(nlohmann::json message) = 0;
  // The block's rectangle in page space.
  virtual ui::Rect rect() const = 0;
  // Takes the engine's rectangle for the block without telling the engine.
  virtual void setRectWithoutMessage(const ui::Rect& rect) = 0;
  // Page units to view units.
  virtual double zoom() const = 0;
  // The style of the document's style table at `index`; null when it cannot be read.
  virtual ui::Future<StylePtr> loadStyle(std::int64_t index) = 0;
};

}  // namespace folivra
