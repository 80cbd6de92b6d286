#pragma once

#include <string>

#include "ui/widgets/framework.h"

namespace folivra {

// A file's name and folder as two adjoining tags, each cut with an ellipsis.
class URLWidget : public ui::StatelessWidget {
 public:
  struct Args {
    ui::Key key;
    std::string path;
    // The widest the folder tag may grow.
    double maxWidth = 200;
  };
  explicit URLWidget(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;

  struct Parts {
    std::string name;
    std::string directory;
    friend bool operator==(const Parts&, const Parts&) = default;
  };
  // Either slash or backslash separates; a bare name lies in ".".
  static Parts split(const std::string& path);
};

}  // namespace folivra
