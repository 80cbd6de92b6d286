#pragma once

#include <string>
#include <vector>

#include "ui/widgets/framework.h"

namespace folivra {

// What a tab shows when its document could not be opened: under "Can't
// open this file", the file's URL, or for a new document the files it was
// to be made from, each in double quotes. It stays until the tab is closed.
class FailureView : public ui::StatelessWidget {
 public:
  explicit FailureView(std::vector<std::string> files, ui::Key key = {})
      : StatelessWidget(std::move(key)), files(std::move(files)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  std::vector<std::string> files;
};

}  // namespace folivra
