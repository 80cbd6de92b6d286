#pragma once

#include <memory>

#include "ui/rendering/image_box.h"
#include "ui/widgets/render_object_widget.h"

namespace ui {

// A decoded image, fitted into its box.
class RawImage : public LeafRenderObjectWidget {
 public:
  struct Args {
    Key key;
    Image image;
    PictureBoxConfig config;
  };
  explicit RawImage(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  Args args;
};

// An SVG picture in a box of the given size (else its own), proportions
// kept, tinted with `color` when one is given.
class SvgImage : public LeafRenderObjectWidget {
 public:
  struct Args {
    Key key;
    std::shared_ptr<const SvgPicture> picture;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<Color> color;
  };
  explicit SvgImage(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  Args args;

 private:
  PictureBoxConfig config() const;
};

}  // namespace ui
