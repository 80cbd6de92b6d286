/*
 * Ties two render objects together through a shared link: one is created as its leader, the other
 * as a follower with its placement settings. Both widgets pass their settings to the render object
 * on creation and again on update, so a changed link or offset reaches the box that already
 * exists.
 */
#include "ui/widgets/composited_transform.h"

namespace ui {

CompositedTransformTarget::CompositedTransformTarget(Args a)
    : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)), link(std::move(a.link)) {}

std::unique_ptr<RenderObject> CompositedTransformTarget::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderLeader>(link);
}

void CompositedTransformTarget::updateRenderObject(BuildContext&, RenderObject& renderObject) const {
  static_cast<RenderLeader&>(renderObject).setLink(link);
}

CompositedTransformFollower::CompositedTransformFollower(Args a)
    : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)),
      config{std::move(a.link), a.showWhenUnlinked, a.offset, a.targetAnchor, a.followerAnchor} {}

std::unique_ptr<RenderObject> CompositedTransformFollower::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderFollower>(config);
}

void CompositedTransformFollower::updateRenderObject(BuildContext&, RenderObject& renderObject) const {
  static_cast<RenderFollower&>(renderObject).setConfig(config);
}

}  // namespace ui
