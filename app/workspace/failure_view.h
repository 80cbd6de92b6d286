#pragma once

#include <string>

#include "ui/widgets/framework.h"

namespace folivra {

// What a tab shows when its document could not be opened: the file's URL
// under "Can't open this file". It stays until the tab is closed.
class FailureView : public ui::StatelessWidget {
 public:
  explicit FailureView(std::string url, ui::Key key = {}) : StatelessWidget(std::move(key)), url(std::move(url)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  std::string url;
};

}  // namespace folivra
