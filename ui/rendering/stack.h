/*
 * Declares a container that layers its children, with per-child data that layout reads to tell
 * those that size the stack from those placed within it.
 */
#pragma once

#include <optional>

#include "ui/painting/decoration.h"
#include "ui/rendering/render_box.h"

namespace ui {

// For unpositioned children, loose relaxes the stack's constraints, expand forces their biggest
// size, and passthrough hands them on unchanged.
enum class StackFit { loose, expand, passthrough };

class StackParentData : public BoxParentData {
 public:
  std::optional<double> left, top, right, bottom, width, height;
  // Presence counts, not value: an edge of 0 makes a child positioned, and so does a width alone.
  bool isPositioned() const { return left || top || right || bottom || width || height; }
};

// Children on top of each other: the unpositioned ones size the stack and sit
// by its alignment; positioned ones are placed by their edges.
class RenderStack : public RenderBoxContainer {
 public:
  struct Config {
    Alignment alignment = Alignment::topLeft();
    StackFit fit = StackFit::loose;
    Clip clip = Clip::hardEdge;
    friend bool operator==(const Config&, const Config&) = default;
  };
  explicit RenderStack(Config config) : config_(config) {}
  void setConfig(const Config& config);
  const char* debugName() const override { return "RenderStack"; }

 protected:
  std::unique_ptr<ParentData> createParentData() const override;
  void performLayout() override;
  void paint(PaintingContext& context, Offset offset) override;
  double computeMinIntrinsicWidth(double height) const override;
  double computeMaxIntrinsicWidth(double height) const override;
  double computeMinIntrinsicHeight(double width) const override;
  double computeMaxIntrinsicHeight(double width) const override;

 private:
  template <class Measure>
  double largestUnpositioned(Measure measure) const;
  Config config_;
  // Set by performLayout and read by paint.
  bool overflows_ = false;
};

}  // namespace ui
