#pragma once

#include <optional>
#include <string>

#include "pdf/src/attribute.h"
#include "ui/painting/color.h"
#include "ui/rendering/proxy_box.h"
#include "ui/widgets/framework.h"

namespace folivra {

// Sets the two ends of a line, each plain or an open arrow head: a switch for
// the start, a sample of the line, a switch for the end. Each toggle writes
// the whole ending into the set once; the set tells its listeners.
class EndingSwitch : public ui::StatefulWidget {
 public:
  struct Args {
    ui::Key key;
    // The caller's; it outlives the switch.
    AttributeSet* attributes = nullptr;
  };
  explicit EndingSwitch(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;

  // The sample's height.
  static constexpr double kSampleHeight = 40;
};

class EndingSwitchState : public ui::State<EndingSwitch> {
 public:
  // Writes the ending with the start (or the end) turned on or off, the
  // other end as it was.
  void setStartArrow(bool on);
  void setEndArrow(bool on);
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  EndingAttribute current() const;
  void write(const EndingAttribute& ending);
};

// The sample line: 4 px thick along the vertical centre of the area inset by
// 16 px, the start at the left, filled at 80 % opacity with the outline the
// line annotation itself has.
class SampleLinePainter : public ui::CustomPainter {
 public:
  static constexpr double kInset = 16;
  static constexpr double kWidth = 4;

  SampleLinePainter(ui::Color color, bool startArrow, bool endArrow)
      : color_(color), startArrow_(startArrow), endArrow_(endArrow) {}
  void paint(ui::Canvas& canvas, ui::Size size) const override;
  bool shouldRepaint(const ui::CustomPainter& oldPainter) const override;

 private:
  ui::Color color_;
  bool startArrow_;
  bool endArrow_;
};

// The switch as a titled panel for a selected line's floating bar.
class EndingPad : public ui::StatelessWidget {
 public:
  struct Args {
    ui::Key key;
    std::string title;
    double width = 220;
    AttributeSet* attributes = nullptr;
  };
  explicit EndingPad(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;
};

}  // namespace folivra
