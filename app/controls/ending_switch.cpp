/*
 * Edits the line ending stored in the caller's AttributeSet. The state keeps no copy: build reads
 * the set through current(), and a toggle goes through write(), which stores the new ending and
 * asks for a rebuild that reads it back. SampleLinePainter receives plain values, so it can
 * compare itself with its predecessor, and EndingPad merely frames the switch with a title.
 */
#include "controls/ending_switch.h"

#include "controls/section_header.h"
#include "pdf/src/annotation/line_path.h"
#include "theme.h"
#include "ui/material/toggleable.h"
#include "ui/painting/canvas.h"
#include "ui/painting/path.h"
#include "ui/widgets/basic.h"

namespace folivra {

std::unique_ptr<ui::StateBase> EndingSwitch::createState() const { return std::make_unique<EndingSwitchState>(); }

EndingAttribute EndingSwitchState::current() const {
  // A set without an ending reads as a default EndingAttribute, so toggling one end of it writes
  // that default for the other.
  return widget().args.attributes->ending().value_or(EndingAttribute{});
}

void EndingSwitchState::write(const EndingAttribute& ending) {
  widget().args.attributes->setEnding(ending);
  // This state does not listen to the set, so it must ask for its own rebuild, after the value is
  // stored.
  setState();
}

void EndingSwitchState::setStartArrow(bool on) {
  // The other end is copied as stored, so a style that the switch can only show as off survives
  // this toggle.
  write({.start = on ? EndingStyle::openArrow : EndingStyle::none, .end = current().end});
}

void EndingSwitchState::setEndArrow(bool on) {
  write({.start = current().start, .end = on ? EndingStyle::openArrow : EndingStyle::none});
}

ui::WidgetRef EndingSwitchState::build(ui::BuildContext& context) {
  const EndingAttribute ending = current();
  // Only the open arrow counts as on; a different style shows as off until its own switch is used.
  const bool startArrow = ending.start == EndingStyle::openArrow;
  const bool endArrow = ending.end == EndingStyle::openArrow;
  std::optional<std::uint32_t> color = widget().args.attributes->color();
  return ui::Row({.children = {
                      ui::Switch({.key = ui::ValueKey("start"), .value = startArrow,
                                  .onChanged = [this](bool on) { setStartArrow(on); }}),
                      ui::Expanded({.child = ui::CustomPaint({
                                        .painter = std::make_shared<SampleLinePainter>(
                                            color ? ui::Color(*color) : ThemeEx::of(context).textColor, startArrow, endArrow),
                                        .size = {0, EndingSwitch::kSampleHeight},
                                    })}),
                      ui::Switch({.key = ui::ValueKey("end"), .value = endArrow,
                                  .onChanged = [this](bool on) { setEndArrow(on); }}),
                  }});
}

void SampleLinePainter::paint(ui::Canvas& canvas, ui::Size size) const {
  // With a height of 40 the inset leaves 16 to 24, so the line lies at y = 20; a sample 200 wide
  // runs from x = 16 to 184.
  const ui::Rect area = ui::Rect::fromLTWH(0, 0, size.width, size.height).deflate(kInset);
  const double y = area.center().dy;
  LinePath line({area.left, y}, {area.right, y}, kWidth, startArrow_, endArrow_);
  const auto& points = line.points();
  // Also protects the read of points[0] below.
  if (points.empty()) return;
  ui::Path path;
  path.moveTo(points[0].dx, points[0].dy);
  for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].dx, points[i].dy);
  // The points are the line's outline, arrow heads included, so the shape is closed and filled
  // instead of stroked.
  path.close();
  canvas.drawPath(path, {.color = color_.withOpacity(0.8)});
}

bool SampleLinePainter::shouldRepaint(const ui::CustomPainter& oldPainter) const {
  // A painter of another class gives null here and forces a repaint.
  auto* old = dynamic_cast<const SampleLinePainter*>(&oldPainter);
  return !old || old->color_ != color_ || old->startArrow_ != startArrow_ || old->endArrow_ != endArrow_;
}

ui::WidgetRef EndingPad::build(ui::BuildContext&) const {
  return ui::Container({
      .padding = ui::EdgeInsets::symmetric(0, 16),
      .width = args.width,
      .child = ui::Column({
          .mainAxisSize = ui::MainAxisSize::min,
          .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
          .children = {
              UISectionHeader({.title = args.title}),
              ui::Padding({.padding = ui::EdgeInsets::all(8), .child = EndingSwitch({.attributes = args.attributes})}),
          },
      }),
  });
}

}  // namespace folivra
