#pragma once

#include "ui/painting/image.h"
#include "ui/rendering/render_box.h"

namespace ui {

// The root of a render tree: a window's logical size and pixel ratio.
class RenderView : public RenderProxyBox {
 public:
  struct Configuration {
    Size size;
    double devicePixelRatio = 1;
    friend bool operator==(const Configuration&, const Configuration&) = default;
  };
  explicit RenderView(Configuration configuration) : configuration_(configuration) {}
  void setConfiguration(const Configuration& configuration);
  const Configuration& configuration() const { return configuration_; }

  // Lays out the tree when the pipeline first sees it.
  void prepareInitialFrame();
  bool isRepaintBoundary() const override { return true; }
  const char* debugName() const override { return "RenderView"; }

  // Every hit at a position in logical window coordinates.
  HitTestResult hitTestAt(Offset position);
  // The frame as last painted (the root layer's picture).
  std::shared_ptr<const Picture> currentFrame();
  Image toImage(Color background = Colors::white);

 protected:
  void performLayout() override;

 private:
  Configuration configuration_;
};

}  // namespace ui
