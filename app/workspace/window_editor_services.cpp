/*
 * Connects an editor's services to the application window, its tabs, and the tracer and telemetry.
 * Requests arrive with an Editor, which is matched to its tab by address; alerts go to the
 * window's root context instead. Where the window, tab or context is missing, a call ends quietly
 * with false, null, an empty answer or no action.
 */
#include "workspace/window_editor_services.h"

#include <memory>
#include <utility>

#include "controls/buttons.h"
#include "controls/dialog.h"
#include "pdf/src/editor.h"
#include "tabs/tab_model.h"
#include "trace/telemetry.h"
#include "trace/tracer.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/box_widgets.h"
#include "window.h"
#include "workspace/arena/add_signature_hook.h"
#include "workspace/save_as.h"
#include "workspace/workspace.h"

namespace folivra {
namespace {

constexpr double kAlertButtonWidth = 100;
constexpr double kAlertButtonHeight = 40;
constexpr double kAlertButtonGap = 12;

ApplicationWindow* window() { return ApplicationWindow::instanceOrNull(); }

// Null covers three cases at once: no window, no selected tab, and a selected tab that is not a
// document.
EditorWorkspace* selectedEditorWorkspace() {
  ApplicationWindow* current = window();
  return current ? dynamic_cast<EditorWorkspace*>(current->workspace()) : nullptr;
}

// The window's document tab on `editor`, held while a command on it waits.
std::shared_ptr<EditorWorkspace> editorWorkspaceOf(const Editor& editor) {
  ApplicationWindow* current = window();
  auto* tabs = current ? dynamic_cast<TabModel*>(current->tabModel()) : nullptr;
  if (!tabs) return nullptr;
  for (const TabPtr& tab : tabs->tabs()) {
    auto workspace = std::dynamic_pointer_cast<EditorWorkspace>(tab);
    // Compared by address, so two tabs on the same file stay distinct. The shared pointer returned
    // keeps the tab alive after the model drops it.
    if (workspace && &workspace->editor() == &editor) return workspace;
  }
  return nullptr;
}

class WindowWorkspaceHooks : public WorkspaceHooks {
 public:
  bool isSelectedTabEditor(const Editor& editor) const override {
    EditorWorkspace* selected = selectedEditorWorkspace();
    return selected && &selected->editor() == &editor;
  }

  void print(Editor& editor) override {
    // Once this test passes, the lookup below cannot give null: nothing waits between the two.
    if (!isSelectedTabEditor(editor)) return;
    selectedEditorWorkspace()->print();
  }

  // The dialog of the arena that shows `editor`; the arena answers only for
  // its own editor.
  ui::Future<void> addSignatureSample(Editor& editor) override {
    if (const AddSignatureDialogHook& showDialog = addSignatureDialogHook()) return showDialog(editor);
    // Without a hook the future is already complete, so a caller awaiting it goes straight on.
    return ui::Future<void>::fromValue();
  }

  // The window's Save As, on the tab of `editor`: that tab need not be
  // the selected one (closing other tabs saves each in turn).
  ui::Future<bool> saveAs(Editor& editor) override {
    std::shared_ptr<EditorWorkspace> tab = editorWorkspaceOf(editor);
    if (!tab) return ui::Future<bool>::fromValue(false);
    return saveDocumentAs(std::move(tab));
  }
};

// The button is captured by copy because the builder runs when the dialog is built, by which time
// the request it came from may be gone.
ui::WidgetRef alertButton(const AlertButton& button) {
  return ui::Builder({.builder = [button](ui::BuildContext& context) -> ui::WidgetRef {
    return alertAnswerButton(context,
                             {.active = button.isDefault,
                              .debugLabel = button.id,
                              .height = kAlertButtonHeight,
                              .width = kAlertButtonWidth,
                              .label = button.label,
                              .outerMargin = ui::EdgeInsets::zero()},
                             button.value);
  }});
}

class WindowAlerts : public DocumentAlerts {
 public:
  // True holds only for the moment of the call, so show() looks up the window and its context
  // again.
  bool canShow() const override {
    ApplicationWindow* current = window();
    return current && current->isContextReady();
  }

  ui::Future<std::optional<bool>> show(AlertRequest request) override {
    ApplicationWindow* current = window();
    ui::BuildContext* context = current ? current->rootContext() : nullptr;
    // An empty optional says that nobody answered, which differs from a button whose value is
    // false.
    if (!context) return ui::Future<std::optional<bool>>::fromValue(std::nullopt);
    ui::Widgets buttons;
    for (const AlertButton& button : request.buttons) {
      // The gap precedes every button but the first, and the buttons have no outer margin: three
      // of them take 3 * 100 + 2 * 12 = 324 across.
      if (!buttons.empty()) buttons.push_back(ui::SizedBox({.width = kAlertButtonGap}));
      buttons.push_back(alertButton(button));
    }
    return showAlertDialog<bool>(*context, std::move(request.id), std::move(request.title),
                                 std::move(request.description), std::move(buttons));
  }
};

class WindowDocumentTracer : public DocumentTracer {
 public:
  void event(const std::string& path) override { Tracer::instance().fireEvent(path); }
  void addSuccessfulFile(const std::string& url) override { Tracer::instance().addSuccessfulFile(url); }
  void addFailedFile(const std::string& url) override { Tracer::instance().addFailedFile(url); }
  void featureUsed(const std::string& feature) override {
    Telemetry::instance().send(TelemetryEvent::featureUsed, std::nullopt, feature);
  }
};

}  // namespace

// The hook objects hold no data, so the sets made by separate calls behave alike. makeViewport
// stays unset here, which lets the tab's withDefaults fill it in.
EditorServices windowEditorServices() {
  EditorServices services;
  services.workspace = std::make_shared<WindowWorkspaceHooks>();
  services.alerts = std::make_shared<WindowAlerts>();
  services.tracer = std::make_shared<WindowDocumentTracer>();
  return services;
}

}  // namespace folivra
