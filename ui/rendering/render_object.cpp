/*
 * Keeps a tree of render nodes up to date by queueing dirty nodes with their owner and working
 * through the queues in a flush. A layout or paint mark climbs from a node to the nearest boundary
 * (for layout, the root serves too), and that node is queued. Finished layout marks the node for
 * paint, so flushLayout has to run before flushPaint for both to show in one frame. The queues
 * hold plain pointers, so nodes leave them on detach and on destruction.
 */
#include "ui/rendering/render_object.h"

#include <algorithm>
#include <typeinfo>

namespace ui {

void PaintingContext::paintChild(RenderObject& child, Offset offset) {
  if (!child.isRepaintBoundary()) {
    child.paint(*this, offset);
    child.needsPaint_ = false;
    return;
  }
  if (child.needsPaint_ || !child.layer()->picture()) repaintBoundary(child);
  canvas_.save();
  canvas_.translate(offset.dx, offset.dy);
  canvas_.drawLayer(child.layer());
  canvas_.restore();
}

void PaintingContext::repaintBoundary(RenderObject& boundary) {
  Canvas canvas;
  PaintingContext context(canvas);
  // The boundary records from its own origin because paintChild translates the canvas, so its
  // picture stays usable when the boundary moves.
  boundary.paint(context, {});
  boundary.needsPaint_ = false;
  boundary.layer()->setPicture(canvas.endRecording());
  if (boundary.owner_) ++boundary.owner_->stats_.paints;
}

RenderObject::RenderObject() = default;

RenderObject::~RenderObject() {
  if (owner_) owner_->forget(*this);
}

void RenderObject::attach(PipelineOwner& owner) {
  owner_ = &owner;
  // Work requested while detached is queued now that there is an owner.
  if (needsLayout_ && (isRelayoutBoundary_ || !parent_)) {
    // markNeedsLayout and markNeedsPaint return at once on a node already marked, so the flag is
    // cleared first to let the node reach the queue.
    needsLayout_ = false;
    markNeedsLayout();
  }
  if (needsPaint_ && isRepaintBoundary()) {
    needsPaint_ = false;
    markNeedsPaint();
  }
  visitChildren([&](RenderObject& child) { child.attach(owner); });
}

void RenderObject::detach() {
  if (owner_) owner_->forget(*this);
  owner_ = nullptr;
  visitChildren([](RenderObject& child) { child.detach(); });
}

void RenderObject::markNeedsLayout() {
  // Repeated calls end here. With no owner the flag simply stays set, and attach queues the node
  // later.
  if (needsLayout_) return;
  needsLayout_ = true;
  if (!isRelayoutBoundary_ && parent_) {
    parent_->markNeedsLayout();
  } else if (owner_) {
    owner_->enqueueLayout(*this);
  }
}

void RenderObject::markLaidOut() {
  needsLayout_ = false;
  if (owner_) ++owner_->stats_.layouts;
  markNeedsPaint();
}

void RenderObject::markNeedsPaint() {
  if (needsPaint_) return;
  needsPaint_ = true;
  // Marking ends at a boundary: its layer object stays the same and receives a new picture, so
  // ancestors need not record again.
  if (isRepaintBoundary()) {
    if (owner_) owner_->enqueuePaint(*this);
  } else if (parent_) {
    parent_->markNeedsPaint();
  }
}

const std::shared_ptr<PictureLayer>& RenderObject::layer() {
  if (!layer_) layer_ = std::make_shared<PictureLayer>();
  return layer_;
}

void RenderObject::applyPaintTransform(const RenderObject& child, Matrix4& transform) const {
  if (auto* data = dynamic_cast<const BoxParentData*>(child.parentData())) {
    transform = transform * Matrix4::translation(data->offset.dx, data->offset.dy);
  }
}

Matrix4 RenderObject::getTransformTo(const RenderObject* ancestor) const {
  // Compose from the ancestor down: T = P(a→c1) · P(c1→c2) · ...
  std::vector<const RenderObject*> chain;
  // With a null ancestor the walk ends at the root, which has no parent and adds nothing. For a
  // node at {0, 5} in a parent at {10, 0} of the ancestor, the origin maps to (10, 5).
  for (const RenderObject* node = this; node && node != ancestor; node = node->parent_) chain.push_back(node);
  Matrix4 transform;
  for (size_t i = chain.size(); i-- > 0;) {
    const RenderObject* node = chain[i];
    if (node->parent_) node->parent_->applyPaintTransform(*node, transform);
  }
  return transform;
}

void RenderObject::adoptChild(RenderObject& child) {
  auto fresh = createParentData();
  // parentDataAs casts without a check, so data of any other exact type is replaced. Data of the
  // same type is kept, along with the values already set on it.
  if (!child.parentData_ || typeid(*child.parentData_) != typeid(*fresh)) child.parentData_ = std::move(fresh);
  child.parent_ = this;
  child.depth_ = depth_ + 1;
  child.redepthChildren();
  if (owner_) child.attach(*owner_);
  markNeedsLayout();
}

void RenderObject::dropChild(RenderObject& child) {
  child.parent_ = nullptr;
  if (child.owner_) child.detach();
  markNeedsLayout();
}



void RenderObject::redepthChildren() {
  visitChildren([this](RenderObject& child) {
    child.depth_ = depth_ + 1;
    child.redepthChildren();
  });
}

PipelineOwner::PipelineOwner(std::function<void()> onNeedVisualUpdate)
    : onNeedVisualUpdate_(std::move(onNeedVisualUpdate)) {}

PipelineOwner::~PipelineOwner() {
  // Clears the owner pointer throughout the tree, since nodes that outlive the owner would
  // otherwise call forget on it when destroyed.
  if (root_) root_->detach();
}

void PipelineOwner::setRootNode(RenderObject* root) {
  if (root_) root_->detach();
  root_ = root;
  if (root_) root_->attach(*this);
}

void PipelineOwner::requestVisualUpdate() {
  if (onNeedVisualUpdate_) onNeedVisualUpdate_();
}

void PipelineOwner::enqueueLayout(RenderObject& node) {
  if (!node.queuedForLayout_) {
    node.queuedForLayout_ = true;
    needingLayout_.push_back(&node);
  }
  requestVisualUpdate();
}

void PipelineOwner::enqueuePaint(RenderObject& node) {
  if (!node.queuedForPaint_) {
    node.queuedForPaint_ = true;
    needingPaint_.push_back(&node);
  }
  requestVisualUpdate();
}

// Slots are cleared, not erased, so that a flush in progress keeps its place.
void PipelineOwner::forget(RenderObject& node) {
  if (node.queuedForLayout_) std::replace(needingLayout_.begin(), needingLayout_.end(), &node, (RenderObject*)nullptr);
  if (node.queuedForPaint_) std::replace(needingPaint_.begin(), needingPaint_.end(), &node, (RenderObject*)nullptr);
  node.queuedForLayout_ = node.queuedForPaint_ = false;
}

namespace {
// Orders the queue by depth; nodes queued during the flush are taken in turn.
template <class Process>
void drain(std::vector<RenderObject*>& queue, bool deepestFirst, Process process) {
  std::stable_sort(queue.begin(), queue.end(), [deepestFirst](RenderObject* a, RenderObject* b) {
    if (!a || !b) return a && !b;
    return deepestFirst ? a->depth() > b->depth() : a->depth() < b->depth();
  });
  for (size_t i = 0; i < queue.size(); ++i) {
    RenderObject* node = queue[i];
    if (!node) continue;
    // The slot is emptied first because processing may destroy the node or queue it again. It may
    // also grow the queue, hence the loop by index.
    queue[i] = nullptr;
    process(*node);
  }
  queue.clear();
}
}  // namespace

void PipelineOwner::flushLayout() {
  drain(needingLayout_, false, [this](RenderObject& node) {
    node.queuedForLayout_ = false;
    // Shallow nodes go first, so one laid out in an ancestor's pass is no longer marked when its
    // turn comes and is skipped.
    if (node.needsLayout_ && node.owner_ == this) node.layoutWithoutResize();
  });
}

int PipelineOwner::addBeforePaintCheck(std::function<void()> check) {
  beforePaint_.emplace_back(nextCheckId_, std::move(check));
  return nextCheckId_++;
}

void PipelineOwner::removeBeforePaintCheck(int id) {
  std::erase_if(beforePaint_, [id](const auto& entry) { return entry.first == id; });
}

void PipelineOwner::flushPaint() {
  // Runs before the queue is sorted, so boundaries that a check marks dirty are repainted in this
  // flush, in depth order.
  for (size_t i = 0; i < beforePaint_.size(); ++i) beforePaint_[i].second();
  // Deepest first, so parents replay fresh layers of their children.
  drain(needingPaint_, true, [this](RenderObject& node) {
    node.queuedForPaint_ = false;
    if (node.needsPaint_ && node.owner_ == this) PaintingContext::repaintBoundary(node);
  });
}

std::weak_ptr<void> RenderObject::lifetimeToken() {
  if (!lifetimeToken_) lifetimeToken_ = std::make_shared<char>();
  return lifetimeToken_;
}

}  // namespace ui
