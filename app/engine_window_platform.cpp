/*
 * Answers the brightness from the host's settings and the pixel ratio from the render view of the
 * widgets binding.
 */
#include "engine_window_platform.h"

#include "ui/widgets/binding.h"

namespace folivra {

Brightness EngineWindowPlatform::platformBrightness() const {
  return settings_.platformBrightness() == ui::Brightness::dark ? Brightness::dark : Brightness::light;
}

double EngineWindowPlatform::devicePixelRatio() const {
  ui::WidgetsBinding* binding = ui::WidgetsBinding::instance();
  // Without a binding the ratio falls back to 1.0.
  return binding ? binding->renderView().configuration().devicePixelRatio : 1.0;
}

}  // namespace folivra
