#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ui/painting/canvas.h"
#include "ui/painting/geometry.h"

namespace ui {

class PipelineOwner;
class RenderObject;
struct HitTestEntry;
struct PointerEvent;

// Data a parent keeps on each child (its position, flex factor, ...).
class ParentData {
 public:
  virtual ~ParentData() = default;
};

class BoxParentData : public ParentData {
 public:
  Offset offset;
};

// Paints render objects into a canvas; children that are repaint boundaries
// are drawn from their own cached layer and repainted only when dirty.
class PaintingContext {
 public:
  explicit PaintingContext(Canvas& canvas) : canvas_(canvas) {}
  Canvas& canvas() { return canvas_; }
  void paintChild(RenderObject& child, Offset offset);
  // Records the boundary's subtree into its layer.
  static void repaintBoundary(RenderObject& boundary);

 private:
  Canvas& canvas_;
};

// A node of the render tree: takes part in layout, paint and hit testing.
// Render objects are owned by the element that made them; parents keep plain
// pointers to their children.
class RenderObject {
 public:
  RenderObject();
  virtual ~RenderObject();
  RenderObject(const RenderObject&) = delete;
  RenderObject& operator=(const RenderObject&) = delete;

  RenderObject* parent() const { return parent_; }
  PipelineOwner* owner() const { return owner_; }
  bool attached() const { return owner_ != nullptr; }
  int depth() const { return depth_; }
  ParentData* parentData() const { return parentData_.get(); }
  template <class T>
  T& parentDataAs() const {
    return static_cast<T&>(*parentData_);
  }

  virtual void visitChildren(const std::function<void(RenderObject&)>& /*visitor*/) const {}
  void attach(PipelineOwner& owner);
  void detach();

  bool needsLayout() const { return needsLayout_; }
  void markNeedsLayout();
  // Lays out again with the last constraints; for relayout boundaries.
  virtual void layoutWithoutResize() = 0;

  virtual bool isRepaintBoundary() const { return false; }
  bool needsPaint() const { return needsPaint_; }
  void markNeedsPaint();
  virtual void paint(PaintingContext& /*context*/, Offset /*offset*/) {}
  // The picture slot of a repaint boundary.
  const std::shared_ptr<PictureLayer>& layer();

  // How a child's coordinates map into this object's.
  virtual void applyPaintTransform(const RenderObject& child, Matrix4& transform) const;
  // The transform from this object's coordinates to the ancestor's (the root's when null).
  Matrix4 getTransformTo(const RenderObject* ancestor) const;

  // A short name for trees printed by tests.
  virtual const char* debugName() const { return "RenderObject"; }

  // A pointer event for this object, which was hit by the event's pointer
  // (in this object's coordinates: event.localPosition).
  virtual void handleEvent(const PointerEvent& event, const HitTestEntry& entry) {
    (void)event;
    (void)entry;
  }
  // Expires when this object is destroyed, so that hits kept across events
  // (a pointer's down until its up) never reach a removed object.
  std::weak_ptr<void> lifetimeToken();

 protected:
  void adoptChild(RenderObject& child);
  void dropChild(RenderObject& child);
  // The kind of data this object keeps on its children.
  virtual std::unique_ptr<ParentData> createParentData() const { return std::make_unique<BoxParentData>(); }
  void markLaidOut();

  bool isRelayoutBoundary_ = false;

 private:
  friend class PipelineOwner;
  friend class PaintingContext;
  void redepthChildren();

  RenderObject* parent_ = nullptr;
  PipelineOwner* owner_ = nullptr;
  std::unique_ptr<ParentData> parentData_;
  std::shared_ptr<PictureLayer> layer_;
  std::shared_ptr<char> lifetimeToken_;
  int depth_ = 0;
  bool needsLayout_ = true;
  bool needsPaint_ = true;
  bool queuedForLayout_ = false;
  bool queuedForPaint_ = false;
};

// Counts of the work a frame did, so tests and benchmarks can see what ran.
struct PipelineStats {
  int layouts = 0;
  int paints = 0;
};

// Keeps the dirty lists of one render tree and flushes them each frame.
class PipelineOwner {
 public:
  explicit PipelineOwner(std::function<void()> onNeedVisualUpdate = {});
  ~PipelineOwner();

  void setRootNode(RenderObject* root);
  RenderObject* rootNode() const { return root_; }
  void requestVisualUpdate();

  void flushLayout();
  // Runs the checks registered below, then repaints dirty boundaries.
  void flushPaint();
  // Called before each paint flush, for objects whose look depends on
  // others' layout (followers of a leader).
  int addBeforePaintCheck(std::function<void()> check);
  void removeBeforePaintCheck(int id);

  PipelineStats& stats() { return stats_; }

 private:
  friend class RenderObject;
  friend class PaintingContext;
  void enqueueLayout(RenderObject& node);
  void enqueuePaint(RenderObject& node);
  void forget(RenderObject& node);

  std::function<void()> onNeedVisualUpdate_;
  RenderObject* root_ = nullptr;
  std::vector<RenderObject*> needingLayout_;
  std::vector<RenderObject*> needingPaint_;
  std::vector<std::pair<int, std::function<void()>>> beforePaint_;
  int nextCheckId_ = 1;
  PipelineStats stats_;
};

}  // namespace ui
