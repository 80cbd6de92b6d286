#pragma once

#include <vector>

#include "host/os/dialogs.h"

namespace gui {

// Panels that stay open until the test answers for the user.
class FakeDialogs final : public Dialogs {
 public:
  struct OpenPanel {
    OpenPanelOptions options;
    PanelDone done;
  };
  struct SavePanel {
    SavePanelOptions options;
    PanelDone done;
  };
  std::vector<OpenPanel> openPanels;
  std::vector<SavePanel> savePanels;

  void showOpenPanel(const OpenPanelOptions& options, PanelDone done) override {
    openPanels.push_back({options, std::move(done)});
  }
  void showSavePanel(const SavePanelOptions& options, PanelDone done) override {
    savePanels.push_back({options, std::move(done)});
  }
};

}  // namespace gui
