#pragma once

#include <cstdint>

#include "ui/embedding/texture_registrar.h"
#include "ui/widgets/render_object_widget.h"

namespace ui {

// Shows an external texture stretched over the whole box it is given (it
// takes the largest size its constraints allow). Repaints whenever the
// texture's owner marks a new frame; shows nothing for an unknown id.
class Texture : public LeafRenderObjectWidget {
 public:
  struct Args {
    Key key;
    std::int64_t textureId = 0;
    // The engine's registrar when null.
    TextureRegistrar* registrar = nullptr;
  };
  explicit Texture(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  Args args;
};

}  // namespace ui
