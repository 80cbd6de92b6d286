#pragma once

#include <memory>

#include "ui/widgets/framework.h"

namespace folivra {

class URLDraggingSession;

// Covers the window while files are dragged over it: a pale veil with an
// accent border and ripples from the middle. It follows the window's drag
// session, which exists for as long as the overlay is shown.
class DraggingURLsOverlay : public ui::StatelessWidget {
 public:
  explicit DraggingURLsOverlay(std::shared_ptr<URLDraggingSession> session) : session(std::move(session)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;

  std::shared_ptr<URLDraggingSession> session;
};

}  // namespace folivra
