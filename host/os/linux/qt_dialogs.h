#pragma once

#include <memory>

#include "host/os/dialogs.h"

namespace gui {

// File panels on Qt's own file dialog (the same on every desktop), opened
// without a nested event loop: each answers from the dialog's signals.
// A panel given no folder opens where the user last chose something in a
// panel of this run, else in the documents folder, else at home.
class QtDialogs final : public Dialogs {
 public:
  QtDialogs();
  // Closes the panels still open without answering them.
  ~QtDialogs() override;

  void showOpenPanel(const OpenPanelOptions& options, PanelDone done) override;
  void showSavePanel(const SavePanelOptions& options, PanelDone done) override;

 private:
  class OpenPanels;
  std::unique_ptr<OpenPanels> open_;
};

}  // namespace gui
