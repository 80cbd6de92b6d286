#include "workspace/organizer/page_organizer.h"

#include "ui/widgets/basic.h"

namespace folivra {

namespace {

class PageOrganizerState : public WorkspaceBoundState<PageOrganizer> {
 public:
  ui::WidgetRef build(ui::BuildContext&) override { return ui::SizedBox::expand(); }
};

}  // namespace

std::unique_ptr<ui::StateBase> PageOrganizer::createState() const { return std::make_unique<PageOrganizerState>(); }

}  // namespace folivra
