#pragma once

#include "ui/foundation/brightness.h"
#include "ui/foundation/change_notifier.h"

namespace ui {

// The desktop's settings that the application follows: the host keeps them
// current, the application reads them and listens for their changes. Light
// until the host says otherwise. Loop thread only.
class PlatformSettings : public ChangeNotifier {
 public:
  Brightness platformBrightness() const { return platformBrightness_; }
  // Notifies only on a change.
  void setPlatformBrightness(Brightness brightness) {
    if (brightness == platformBrightness_) return;
    platformBrightness_ = brightness;
    notifyListeners();
  }

 private:
  Brightness platformBrightness_ = Brightness::light;
};

}  // namespace ui
