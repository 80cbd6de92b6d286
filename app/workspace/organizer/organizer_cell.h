#pragma once

#include <functional>

#include "ui/painting/geometry.h"
#include "ui/widgets/framework.h"
#include "workspace/organizer/transient_page_item.h"

namespace folivra {

// One page of the organizer's grid: its thumbnail with the page-number
// badge of its place, turned by the page's added rotation; a right-click
// asks for the page's menu and a quick double click opens the page.
class OrganizerCell : public ui::StatelessWidget {
 public:
  struct Args {
    ui::Key key;
    PageItemPtr item;
    // Zero-based place in the arrangement.
    int position = 0;
    bool selected = false;
    std::function<void()> onTap;
    // With the pointer's position in the window.
    std::function<void(ui::Offset)> onSecondaryTapUp;
    std::function<void()> onDoubleTap;
  };
  explicit OrganizerCell(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;
};

}  // namespace folivra
