#pragma once

#include "ui/embedding/platform_settings.h"
#include "window_environment.h"

namespace folivra {

// The window's view of the desktop through the engine: the brightness the
// host reports and the display's pixel ratio. `settings` outlives it.
class EngineWindowPlatform : public WindowPlatform {
 public:
  explicit EngineWindowPlatform(ui::PlatformSettings& settings) : settings_(settings) {}

  Brightness platformBrightness() const override;
  double devicePixelRatio() const override;
  ui::Listenable& settingsChanges() override { return settings_; }

 private:
  ui::PlatformSettings& settings_;
};

}  // namespace folivra
