#pragma once

#include <string>

#include "ui/painting/geometry.h"
#include "ui/widgets/framework.h"

namespace folivra {

// The title row of a section: the title on the left, a control on the
// right, over a faint line.
class UISectionHeader : public ui::StatelessWidget {
 public:
  struct Args {
    ui::Key key;
    std::string title;
    ui::WidgetRef trailing;
    ui::EdgeInsets margin;
  };
  explicit UISectionHeader(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;
};

}  // namespace folivra
