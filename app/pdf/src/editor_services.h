#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/foundation/change_notifier.h"
#include "ui/foundation/future.h"

// What an editor and its document need of the subsystems around them: the
// document tab, the alert dialogs, the tracer and the document view. Their
// owners implement these; the defaults do nothing and answer "none", so an
// editor works without them.

namespace folivra {

class Editor;
class NativeMessage;
class PDFElement;
using NativeMessagePtr = std::shared_ptr<const NativeMessage>;

// The document tab around an editor.
class WorkspaceHooks {
 public:
  virtual ~WorkspaceHooks() = default;
  // Whether `editor` is the editor of the window's selected document tab.
  virtual bool isSelectedTabEditor(const Editor&) const { return false; }
  // Prints the selected tab's document.
  virtual void print(Editor&) {}
  // Asks for a place and saves the document there (the Save As command);
  // completes once that is over: true when the document was written, false
  // when the place was not given or the write failed.
  virtual ui::Future<bool> saveAs(Editor&) { return ui::Future<bool>::fromValue(false); }
  // Lets the user add a signature sample for `editor` (the add-signature
  // dialog over its tab); completes once that is over, at once when there
  // is nothing to show it on.
  virtual ui::Future<void> addSignatureSample(Editor&) { return ui::Future<void>::fromValue(); }
};

// One button of an alert: it closes the alert with `value`.
struct AlertButton {
  std::string id;
  std::string label;
  bool value = false;
  bool isDefault = false;
};

struct AlertRequest {
  std::string id;
  std::string title;
  std::string description;
  std::vector<AlertButton> buttons;
};

// Modal alerts over the window's screen.
class DocumentAlerts {
 public:
  virtual ~DocumentAlerts() = default;
  // Whether the window has a screen to show alerts on.
  virtual bool canShow() const { return false; }
  // The value of the button that closed the alert; none when dismissed.
  virtual ui::Future<std::optional<bool>> show(AlertRequest) {
    return ui::Future<std::optional<bool>>::fromValue(std::nullopt);
  }
};

// The tracer's and the telemetry's record of a document's life.
class DocumentTracer {
 public:
  virtual ~DocumentTracer() = default;
  // A breadcrumb event ("request_password", "/saved_10+").
  virtual void event(const std::string&) {}
  virtual void addSuccessfulFile(const std::string&) {}
  virtual void addFailedFile(const std::string&) {}
  // The telemetry event featureUsed.
  virtual void featureUsed(const std::string&) {}
};

// The document view's model, made by the editor once its document has
// loaded.
class DocumentViewport {
 public:
  virtual ~DocumentViewport() = default;
  // Takes the messages that steer the view ("goToPage", "setScrollPosition",
  // "scrollBy", "/Frame"); false for every other one.
  virtual bool handleMessage(const NativeMessagePtr& message) = 0;
  virtual void setZoom(double zoom) = 0;
  // Shows page `pageIndex` with the page point (x, y) at the view's top-left.
  virtual void goToPageAndXY(int pageIndex, double x, double y) = 0;
  // The indexes of the pages in view, and the notifier of their changes.
  virtual std::vector<int> visiblePageIndexes() const = 0;
  virtual ui::Listenable& visiblePagesChanges() = 0;
  // Brings a selected element into view unless it shows whole.
  virtual void goToElement(const PDFElement& element) = 0;
};

// Everything above for one editor; absent parts do nothing.
struct EditorServices {
  std::shared_ptr<WorkspaceHooks> workspace = std::make_shared<WorkspaceHooks>();
  std::shared_ptr<DocumentAlerts> alerts = std::make_shared<DocumentAlerts>();
  std::shared_ptr<DocumentTracer> tracer = std::make_shared<DocumentTracer>();
  // Makes the viewport from the editor's channel, document and initial view
  // state (a JSON object); none leaves the editor without one.
  std::function<std::unique_ptr<DocumentViewport>(Editor&, const std::string& initialViewportState)> makeViewport;
};

}  // namespace folivra
