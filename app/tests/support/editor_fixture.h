/*
 * Runs real editors in a started window, with a fake engine at the other end of their connection
 * and recorders in place of the tab, alerts, tracer and viewport. The constructor starts the
 * window, sets the host's replies and fills the services that makeEditor hands to each editor. A
 * test then opens an editor, sends engine events through deliver, and reads what the editor did
 * from its document or from the recorders. Whatever reads the current editor, such as pageIds,
 * needs openEditor or loadedEditor first.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/src/undo_manager.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "tests/support/app_fixture.h"
#include "tests/support/fake_engine.h"

namespace folivra::testing {

// Records what the editor asks of the document tab.
struct RecordingWorkspace : WorkspaceHooks {
  // Compares addresses, so no editor counts as selected until a test sets `selected`.
  bool isSelectedTabEditor(const Editor& editor) const override { return &editor == selected; }
  void print(Editor&) override { ++prints; }
  ui::Future<bool> saveAs(Editor& editor) override {
    // Counted before the outcome is known, so a Save As that the user gives up counts as well.
    ++saveAsRequests;
    return saveAsRun ? saveAsRun(editor) : ui::Future<bool>::fromValue(false);
  }
  ui::Future<void> addSignatureSample(Editor& editor) override {
    return addSignature ? addSignature(editor) : ui::Future<void>::fromValue();
  }
  const Editor* selected = nullptr;
  // Stands for the add-signature dialog.
  std::function<ui::Future<void>(Editor&)> addSignature;
  // Stands for the Save As; without it the user gives the Save As up.
  std::function<ui::Future<bool>(Editor&)> saveAsRun;
  int prints = 0;
  int saveAsRequests = 0;
};

// Shows nothing; records each alert and answers it with `answer`.
struct RecordingAlerts : DocumentAlerts {
  bool canShow() const override { return screen; }
  ui::Future<std::optional<bool>> show(AlertRequest request) override {
    shown.push_back(std::move(request));
    // The future is complete on return, so `answer` must be set before the editor raises the
    // alert.
    return ui::Future<std::optional<bool>>::fromValue(answer);
  }
  bool screen = true;
  std::optional<bool> answer;
  std::vector<AlertRequest> shown;
};

// Keeps every kind of call in one list, in call order, told apart by prefix: a file that opened
// reads "success /docs/report.pdf", a plain event is its bare path.
struct RecordingTracer : DocumentTracer {
  void event(const std::string& path) override { events.push_back(path); }
  void addSuccessfulFile(const std::string& url) override { events.push_back("success " + url); }
  void addFailedFile(const std::string& url) override { events.push_back("failed " + url); }
  void featureUsed(const std::string& feature) override { events.push_back("feature " + feature); }
  std::vector<std::string> events;
};

// Takes "goToPage" and every "/Frame"; records where it was sent.
struct FakeViewport : DocumentViewport {
  bool handleMessage(const NativeMessagePtr& message) override {
    const std::string& name = message->name();
    // Other messages are refused and not recorded, which leaves them to the caller.
    if (name != "goToPage" && name != "/Frame") return false;
    taken.push_back(name);
    return true;
  }
  void setZoom(double value) override { zoom = value; }
  void goToPageAndXY(int page, double x, double y) override { goTo = {page, x, y}; }
  // Keeps addresses only and does not own the elements: compare them while the element is alive.
  void goToElement(const PDFElement& element) override { elementsShown.push_back(&element); }
  std::vector<int> visiblePageIndexes() const override { return visible; }
  ui::Listenable& visiblePagesChanges() override { return visibleChanges; }
  void showPages(std::vector<int> indexes) {
    // The list changes before the notification, so that a listener asking for the visible pages
    // gets the new ones.
    visible = std::move(indexes);
    visibleChanges.notifyListeners();
  }
  std::vector<std::string> taken;
  std::vector<int> visible;
  ui::ChangeNotifier visibleChanges;
  double zoom = 0;
  // Empty until a jump is asked for; a later jump replaces the earlier one.
  std::optional<std::tuple<int, double, double>> goTo;
  std::vector<const PDFElement*> elementsShown;
};

// A started window whose host opens connection 7, the fake engine behind
// it, and editors on it.
class EditorFixture : public AppFixture {
 protected:
  // The host's reply and the fake engine must use the same number, or the editor's messages would
  // not reach the engine.
  static constexpr int kConnection = 7;

  EditorFixture() {
    startWindow();
    // Set before any editor loads, since a load asks the host for its connection.
    host.reply("/Connection.Create", nlohmann::json{{"connectionId", kConnection}});
    host.reply("/File.IsWritableFile", nlohmann::json{{"writable", true}});
    services.workspace = workspace;
    services.alerts = alerts;
    services.tracer = tracer;
    services.makeViewport = [this](Editor&, const std::string&) {
      auto made = std::make_unique<FakeViewport>();
      // Ownership goes to the caller; this plain pointer follows the viewport made last and is
      // valid only while that one lives.
      viewport = made.get();
      return made;
    };
  }

  std::unique_ptr<Editor> makeEditor(DocumentInitialParams params) {
    // Leaves `editor` alone, so a test can hold a second editor beside it; both share the undo
    // manager.
    return std::make_unique<Editor>(std::move(params), undoManager, services);
  }

  // An editor on `url` whose connection is open.
  Editor& openEditor(const std::string& url = "/docs/report.pdf", const std::string& password = "") {
    // The new editor is built before the one it replaces is destroyed, so for a moment both exist.
    editor = makeEditor(DocumentInitialParams::fromURI(URI{url, password}));
    ui::unawaited(editor->load());
    loop.runUntilIdle();
    return *editor;
  }

  // An open editor whose document has loaded pages with these ids.
  Editor& loadedEditor(std::vector<std::int64_t> pageIds = {1, 2, 3}) {
    openEditor();
    deliver(dimensions(pageIds));
    return *editor;
  }

  void deliver(const nlohmann::json& event) {
    // The event is handled only as the loop runs, so the loop is turned here and callers can
    // assert straight away.
    engine.send(event);
    loop.runUntilIdle();
  }

  // One-up slots of 826 x 1066, in the given order.
  static nlohmann::json dimensions(const std::vector<std::int64_t>& ids, bool dirty = false,
                                   nlohmann::json documentId = 5) {
    nlohmann::json pages = nlohmann::json::array();
    double y = 0;
    for (std::int64_t id : ids) {
      pages.push_back({{"id", id}, {"x", 0.0}, {"y", y}, {"width", 826.0}, {"height", 1066.0}});
      // Slots touch without a gap: three pages start at 0, 1066 and 2132, and the final y, 3198,
      // is the document's height.
      y += 1066;
    }
    return {{"_name", "documentDimensions"}, {"documentId", documentId}, {"documentDirty", dirty},
            {"width", 826.0},                {"height", y},              {"pageDimensions", pages}};
  }

  std::vector<std::int64_t> pageIds() const {
    std::vector<std::int64_t> ids;
    // Follows the document's own page order, so it also shows moves and removals.
    for (const auto& page : editor->document().pages()) ids.push_back(page->pageId());
    return ids;
  }

  // Built before the constructor's body runs, so the engine is already there when the window
  // starts.
  FakeEngine engine{messengers.host(), kConnection};
  std::shared_ptr<UndoManager> undoManager =
      std::make_shared<UndoManager>([] { return true; }, [] {}, [] {});
  std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
  std::shared_ptr<RecordingAlerts> alerts = std::make_shared<RecordingAlerts>();
  // Hides the base fixture's tracer of the same name: the window keeps that one, the editors get
  // this one.
  std::shared_ptr<RecordingTracer> tracer = std::make_shared<RecordingTracer>();
  EditorServices services;
  FakeViewport* viewport = nullptr;
  // Declared last, so it is destroyed first, while the services, the engine and the window are
  // still there.
  std::unique_ptr<Editor> editor;
};

}  // namespace folivra::testing
