/*
 * Draws a follower's child where a leader box stands, even in another part of the tree. The leader
 * registers itself in a shared link, and the follower turns that link into one transform that
 * painting, hit testing and coordinate conversion all use. A check before painting compares the
 * current transform with the one last painted, and asks for a repaint when they differ.
 */
#include "ui/rendering/layer_link.h"

namespace ui {

void RenderLeader::setLink(std::shared_ptr<LayerLink> link) {
  // Cleared only while the link still names this leader: another leader may have taken the same
  // link since, and its registration must survive.
  if (link_ && link_->leader_ == this) link_->leader_ = nullptr;
  link_ = std::move(link);
  if (link_) link_->leader_ = this;
}

RenderFollower::~RenderFollower() { watch(nullptr); }

void RenderFollower::setConfig(Config config) {
  config_ = std::move(config);
  markNeedsPaint();
}

bool RenderFollower::linked() const {
  RenderLeader* leader = config_.link ? config_.link->leader() : nullptr;
  // Both transforms below run up to the root, so they can be combined only when the two boxes
  // share an owner.
  return leader && leader->attached() && leader->hasSize() && leader->owner() == owner();
}

Matrix4 RenderFollower::followerTransform() const {
  if (!linked()) return Matrix4();
  RenderLeader& leader = *config_.link->leader();
  Offset target = config_.targetAnchor.alongOffset({leader.size().width, leader.size().height});
  Size childSize = child() ? child()->size() : Size{};
  Offset anchor = config_.followerAnchor.alongOffset({childSize.width, childSize.height});
  // With a target point of (0, 40), an offset of (0, 8) and a follower point of (10, 0), the shift
  // is (-10, 48).
  Offset shift = target + config_.offset - anchor;
  // Leader space to this box's space, then the shift inside leader space.
  return getTransformTo(nullptr).inverted() * leader.getTransformTo(nullptr) * Matrix4::translation(shift.dx, shift.dy);
}

void RenderFollower::applyPaintTransform(const RenderObject&, Matrix4& transform) const {
  transform = transform * followerTransform();
}

void RenderFollower::watch(PipelineOwner* owner) {
  // Runs on every paint, so an unchanged owner returns early and just one check stays registered.
  // The check captures this box, which is why the destructor calls in with null.
  if (owner == watchedOwner_) return;
  if (watchedOwner_) watchedOwner_->removeBeforePaintCheck(checkId_);
  watchedOwner_ = owner;
  // The leader may move without this box changing: repaint when it did.
  if (owner) checkId_ = owner->addBeforePaintCheck([this] {
    if (attached() && !(followerTransform() == paintedWith_)) markNeedsPaint();
  });
}

void RenderFollower::paint(PaintingContext& context, Offset offset) {
  watch(owner());
  // Recorded before the early returns, so that the check does not ask for a repaint again and
  // again while nothing is drawn.
  paintedWith_ = followerTransform();
  if (!child()) return;
  if (!linked()) {
    if (config_.showWhenUnlinked) context.paintChild(*child(), offset);
    return;
  }
  Canvas& canvas = context.canvas();
  canvas.save();
  canvas.translate(offset.dx, offset.dy);
  canvas.transform(paintedWith_);
  context.paintChild(*child(), {});
  canvas.restore();
}

bool RenderFollower::hitTest(HitTestResult& result, Offset position) {
  // The child is drawn at the leader, so this box's own bounds do not matter.
  if (!linked() && !config_.showWhenUnlinked) return false;
  return hitTestChildren(result, position);
}

bool RenderFollower::hitTestChildren(HitTestResult& result, Offset position) {
  if (!child()) return false;
  if (!linked()) return RenderProxyBox::hitTestChildren(result, position);
  return result.addWithPaintTransform(followerTransform(), position,
                                      [this](HitTestResult& r, Offset p) { return child()->hitTest(r, p); });
}

}  // namespace ui
