#pragma once

#include <memory>

#include "ui/rendering/render_box.h"

namespace ui {

class RenderLeader;

// Connects a leader box with followers drawn where the leader is, even in
// another part of the tree (a popup that follows its anchor).
class LayerLink {
 public:
  RenderLeader* leader() const { return leader_; }

 private:
  friend class RenderLeader;
  RenderLeader* leader_ = nullptr;
};

class RenderLeader : public RenderProxyBox {
 public:
  explicit RenderLeader(std::shared_ptr<LayerLink> link) { setLink(std::move(link)); }
  ~RenderLeader() override { setLink(nullptr); }
  void setLink(std::shared_ptr<LayerLink> link);
  const char* debugName() const override { return "RenderLeader"; }

 private:
  std::shared_ptr<LayerLink> link_;
};

// Draws and hit tests its child at the leader's place, moved by `offset`:
// the follower's `followerAnchor` point sits on the leader's `targetAnchor`
// point. Without a leader the child shows in place, or not at all.
class RenderFollower : public RenderProxyBox {
 public:
  struct Config {
    std::shared_ptr<LayerLink> link;
    bool showWhenUnlinked = true;
    Offset offset;
    Alignment targetAnchor = Alignment::topLeft();
    Alignment followerAnchor = Alignment::topLeft();
  };
  explicit RenderFollower(Config config) : config_(std::move(config)) {}
  ~RenderFollower() override;
  void setConfig(Config config);

  void applyPaintTransform(const RenderObject& child, Matrix4& transform) const override;
  bool hitTest(HitTestResult& result, Offset position) override;
  const char* debugName() const override { return "RenderFollower"; }

 protected:
  void paint(PaintingContext& context, Offset offset) override;
  bool hitTestChildren(HitTestResult& result, Offset position) override;

 private:
  void watch(PipelineOwner* owner);
  bool linked() const;
  // Child coordinates to this box's coordinates.
  Matrix4 followerTransform() const;

  Config config_;
  Matrix4 paintedWith_;
  PipelineOwner* watchedOwner_ = nullptr;
  int checkId_ = 0;
};

}  // namespace ui
