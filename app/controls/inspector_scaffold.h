#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/widgets/framework.h"

namespace folivra {

// One section of the attribute inspector: a header with a control, the
// body and an optional footer.
struct InspectorSection {
  std::string title;
  ui::WidgetRef trailing;
  ui::WidgetRef body;
  ui::WidgetRef footer;
};

// The attribute inspector's body: an optional tag chip, then the sections.
class InspectorScaffold : public ui::StatelessWidget {
 public:
  struct Args {
    ui::Key key;
    std::optional<std::string> tag;
    std::vector<InspectorSection> sections;
    double width = 280;
  };
  explicit InspectorScaffold(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;
};

}  // namespace folivra
