/*
 * Holds the settings and per-child data of a row or column layout. What applies to the whole box
 * sits in one Config, compared and replaced as a unit, while each child's share travels with the
 * child as parent data. Layout reads both.
 */
#pragma once

#include "ui/rendering/render_box.h"

namespace ui {

enum class Axis { horizontal, vertical };
enum class MainAxisAlignment { start, end, center, spaceBetween, spaceAround, spaceEvenly };
enum class MainAxisSize { min, max };
enum class CrossAxisAlignment { start, end, center, stretch, baseline };
enum class FlexFit { tight, loose };

class FlexParentData : public BoxParentData {
 public:
  // Zero keeps the child at its own length; above zero it is a weight, so 2 is offered twice the
  // extent of 1.
  int flex = 0;
  // Tight makes the child fill its share exactly; loose makes the share only an upper limit.
  FlexFit fit = FlexFit::tight;
};

// Lays children out in a row or column; children with a flex factor share
// the space left over by the others.
class RenderFlex : public RenderBoxContainer {
 public:
  struct Config {
    Axis direction = Axis::horizontal;
    MainAxisAlignment mainAxisAlignment = MainAxisAlignment::start;
    // Takes effect only where the main axis is bounded.
    MainAxisSize mainAxisSize = MainAxisSize::max;
    CrossAxisAlignment crossAxisAlignment = CrossAxisAlignment::center;
    TextDirection textDirection = TextDirection::ltr;
    TextBaseline textBaseline = TextBaseline::alphabetic;
    friend bool operator==(const Config&, const Config&) = default;
  };
  explicit RenderFlex(Config config) : config_(config) {}
  void setConfig(const Config& config);
  const char* debugName() const override { return "RenderFlex"; }

 protected:
  std::unique_ptr<ParentData> createParentData() const override;
  void performLayout() override;
  void paint(PaintingContext& context, Offset offset) override { paintChildren(context, offset); }
  double computeMinIntrinsicWidth(double height) const override;
  double computeMaxIntrinsicWidth(double height) const override;
  double computeMinIntrinsicHeight(double width) const override;
  double computeMaxIntrinsicHeight(double width) const override;
  std::optional<double> computeDistanceToActualBaseline(TextBaseline baseline) const override;

 private:
  // `axis` is the one being measured, which need not be the direction of the flex.
  double intrinsic(Axis axis, bool max, double extent) const;
  Config config_;
};

}  // namespace ui
