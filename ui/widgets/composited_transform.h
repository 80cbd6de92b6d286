#pragma once

#include <memory>

#include "ui/rendering/layer_link.h"
#include "ui/widgets/render_object_widget.h"

namespace ui {

// Marks its child as the leader of `link`.
class CompositedTransformTarget : public SingleChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    std::shared_ptr<LayerLink> link;
    WidgetRef child;
  };
  explicit CompositedTransformTarget(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  std::shared_ptr<LayerLink> link;
};

// Shows its child where the leader of `link` is (popups that follow an anchor).
class CompositedTransformFollower : public SingleChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    std::shared_ptr<LayerLink> link;
    bool showWhenUnlinked = true;
    Offset offset;
    Alignment targetAnchor = Alignment::topLeft();
    Alignment followerAnchor = Alignment::topLeft();
    WidgetRef child;
  };
  explicit CompositedTransformFollower(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  RenderFollower::Config config;
};

}  // namespace ui
