#include "workspace/workspace.h"

#include <sys/stat.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/src/background_worker.h"
#include "base/src/json_util.h"
#include "base/src/logger.h"
#include "base/src/message_text.h"
#include "base/src/undo_manager.h"
#include "history.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/viewport.h"
#include "system.h"
#include "tabs/tab_model.h"
#include "ui/foundation/event_loop.h"
#include "ui/foundation/timer.h"
#include "window.h"
#include "workspace/arena/change_password_dialog.h"
#include "workspace/arena/compress_dialog.h"
#include "workspace/arena/goto_page_dialog.h"
#include "workspace/arena/find/searcher.h"
#include "workspace/arena/sidebar/sidebar_data.h"
#include "workspace/document_properties_dialog.h"
#include "workspace/save_prompt.h"

namespace folivra {
namespace {

using nlohmann::json;

// An older name of the viewport attribute, still read.
constexpr const char* kLegacyViewportAttribute = "io.folivra.viewport";
constexpr const char* kLockedMark = "Locked";
// How long a file written by another program must stay as it is before a
// tab shows it: a copy or a sync writes in pieces, and a file caught half
// way does not open.
constexpr auto kFileSettleTime = std::chrono::seconds(1);
// How many looks a file that never stays as it is (a log another program
// appends to) gets before the tab shows it as it is then: a tab must not
// wait for it forever.
constexpr int kFileSettleLooks = 10;

// What WorkspaceEnvironment::fileState tells of the file at `path`; reads
// the disk.
std::string fileStateOnDisk(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "";
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" +
         std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec);
}

json sidebarState(const json& savedState) {
  auto found = savedState.find("sidebar");
  return found != savedState.end() && found->is_object() ? *found : json::object();
}

// A saved "viewport" that is not an object is an error to report.
json savedViewport(const json& savedState) {
  const json& viewport = savedState.at("viewport");
  if (!viewport.is_object()) throw std::invalid_argument("the saved viewport is not an object: " + maskedJsonText(viewport));
  return viewport;
}

// The attribute's text when it is a JSON object; anything else gives none.
std::optional<json> viewportFromAttribute(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  try {
    json parsed = parseJson(*text);
    if (parsed.is_object()) return parsed;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

std::string viewportText(const std::optional<json>& viewport, const WorkspaceEnvironment& environment) {
  return (viewport ? *viewport : environment.preferredViewport()).dump();
}

// The name the save prompt gives the file: its base name with extension.
std::string savePromptFileName(const std::string& url) {
  std::string name = std::filesystem::path(url).filename().string();
  return name.empty() ? workspaceBaseTitle(url) + ".pdf" : name;
}

ui::BuildContext* rootContextOrNull() {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  return window ? window->rootContext() : nullptr;
}

WorkspaceEnvironment withDefaults(WorkspaceEnvironment environment) {
  if (!environment.editorServices.makeViewport) {
    environment.editorServices.makeViewport = [](Editor& editor, const std::string& state) {
      return PDFViewport::make(editor, state);
    };
  }
  if (!environment.readAttribute) {
    environment.readAttribute = [](std::string url, std::string key) {
      return System::instance().getXAttr(std::move(url), std::move(key));
    };
  }
  if (!environment.writeViewportAttribute) {
    environment.writeViewportAttribute = [](std::string url, std::string text) {
      return System::instance().setXAttr(std::move(url), std::move(text));
    };
  }
  if (!environment.preferredViewport) environment.preferredViewport = preferredViewportState;
  if (!environment.currentViewport) {
    environment.currentViewport = [](Editor& editor) -> std::optional<json> {
      PDFViewport* viewport = pdfViewportOf(editor);
      if (!viewport) return std::nullopt;
      return viewport->state().toJSON();
    };
  }
  if (!environment.hasRootContext) {
    environment.hasRootContext = [] {
      ApplicationWindow* window = ApplicationWindow::instanceOrNull();
      return window && window->isContextReady();
    };
  }
  if (!environment.savePrompt) {
    environment.savePrompt = [](std::string fileName) {
      ui::BuildContext* context = rootContextOrNull();
      // Without a screen to ask on, keep the tab and its changes.
      if (!context) return ui::Future<TabCloseDisposition>::fromValue(TabCloseDisposition::cancel);
      return showSavePrompt(*context, fileName);
    };
  }
  if (!environment.forgetRecentDocument) {
    environment.forgetRecentDocument = [](const std::string& url) {
      ApplicationWindow* window = ApplicationWindow::instanceOrNull();
      if (HistoryManager* history = window ? window->historyManager() : nullptr) history->remove(url);
    };
  }
  if (!environment.fileState) {
    environment.fileState = [](std::string url) {
      ApplicationWindow* window = ApplicationWindow::instanceOrNull();
      if (!window) return ui::Future<std::string>::fromValue("");
      std::function<std::string()> read = [url = std::move(url)] { return fileStateOnDisk(url); };
      return window->fileWorker().run(std::move(read));
    };
  }
  if (!environment.print) {
    environment.print = [](const std::string& url, const std::string& password) {
      if (ApplicationWindow* window = ApplicationWindow::instanceOrNull()) window->printDocument(url, password);
    };
  }
  // The tab is shared with the dialog, whose work may outlast it.
  if (!environment.showDocumentProperties) {
    environment.showDocumentProperties = [](EditorWorkspace& workspace) {
      if (ui::BuildContext* context = rootContextOrNull()) {
        std::shared_ptr<Editor> editor(workspace.shared_from_this(), &workspace.editor());
        ui::unawaited(showDocumentPropertiesDialogDialog(*context, std::move(editor)), "Workspace.properties");
      }
    };
  }
  if (!environment.changePassword) {
    environment.changePassword = [](EditorWorkspace& workspace) {
      if (ui::BuildContext* context = rootContextOrNull())
        ui::unawaited(showChangePasswordDialog(*context, workspace.shared_from_this()), "Workspace.changePassword");
    };
  }
  if (!environment.compress) {
    environment.compress = [](EditorWorkspace& workspace) {
      if (ui::BuildContext* context = rootContextOrNull())
        ui::unawaited(showCompressDialog(*context, workspace.shared_from_this()), "Workspace.compress");
    };
  }
  if (!environment.choosePageToJump) {
    environment.choosePageToJump = [](EditorWorkspace& workspace) {
      if (ui::BuildContext* context = rootContextOrNull()) {
        std::shared_ptr<Editor> editor(workspace.shared_from_this(), &workspace.editor());
        ui::unawaited(showGotoPageDialogDialog(*context, std::move(editor)), "Workspace.choosePageToJump");
      }
    };
  }
  return environment;
}

// Opens the editor's connection; an editor closed meanwhile closes the
// connection itself once it exists. Holding the editor keeps it for the
// whole load.
ui::Future<void> openEditor(std::shared_ptr<Editor> editor, std::string initialViewport) {
  co_await editor->load(std::move(initialViewport));
}

}  // namespace

json preferredViewportState() { return ViewportState::defaults().toJSON(); }

std::string workspaceBaseTitle(const std::string& url) {
  std::string stem = std::filesystem::path(url).stem().string();
  return stem.empty() ? "Untitled" : stem;
}

EditorWorkspace::EditorWorkspace(DocumentInitialParams params, const json& savedState,
                                 WorkspaceEnvironment environment)
    : params_(std::move(params)),
      savedState_(std::make_shared<json>(savedState.is_object() ? savedState : json::object())),
      environment_(withDefaults(std::move(environment))),
      undoManager_(std::make_shared<UndoManager>([] { return true; }, [] {}, [] {})),
      editor_(std::make_shared<Editor>(params_, undoManager_, environment_.editorServices)),
      sidebar_(std::make_unique<SidebarData>(*this, sidebarState(*savedState_))),
      searcher_(std::make_unique<Searcher>(*this, *editor_)) {}

// The editor may outlive the tab (its close step still runs), so its
// document must not call a tab that is gone.
EditorWorkspace::~EditorWorkspace() {
  if (documentListeners_.empty()) return;
  Document& document = editor_->document();
  document.uriNotifier().removeListener(documentListeners_[0]);
  document.dirtyNotifier().removeListener(documentListeners_[1]);
  document.lockedNotifier().removeListener(documentListeners_[2]);
  document.fileChangedNotifier().removeListener(documentListeners_[3]);
}

WorkspaceFactory EditorWorkspace::factory(WorkspaceEnvironment environment) {
  WorkspaceFactory factory;
  factory.withURL = [environment](const std::string& url, const json& state) -> WorkspacePtr {
    return std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(URI{url, ""}), state, environment);
  };
  factory.withNewDocument = [environment](const json& inputs) -> WorkspacePtr {
    return std::make_shared<EditorWorkspace>(DocumentInitialParams::fromNewDocumentInput(inputs), json::object(),
                                             environment);
  };
  return factory;
}

bool EditorWorkspace::success() const { return editor_->success(); }
bool EditorWorkspace::fileFailedToOpen() const { return editor_->fileUnusable() && !reopened_; }
bool EditorWorkspace::failedToOpen() const { return editor_->failed(); }
bool EditorWorkspace::encrypted() const { return editor_->encrypted(); }
ui::FocusNode* EditorWorkspace::findFieldFocusNode() { return &searcher_->focusNode(); }

ui::Listenable* EditorWorkspace::modeListenable() { return &editor_->modeNotifier(); }

std::string EditorWorkspace::url() const { return editor_->document().uri().url; }
PDFViewport* EditorWorkspace::viewport() const { return pdfViewportOf(*editor_); }

ui::Future<void> EditorWorkspace::loadImpl() {
  std::weak_ptr<int> alive = lifetime_;
  std::optional<json> viewport = co_await chooseViewport();
  // A tab closed while its viewport was being chosen opens nothing.
  if (alive.expired() || *closeOnceConnected_) co_return;
  std::string initial = viewportText(viewport, environment_);
  ui::unawaited(openEditor(editor_, std::move(initial)), "Workspace.openEditor");
  editor_->loadPhase().addListener([this, alive] {
    if (alive.expired()) return;
    if (editor_->success() && documentListeners_.empty()) onSuccess();
    // The tab stays to show the failure; the recent documents do not offer
    // the file again. A file that a tab showed until now is being written
    // rather than gone: they keep it, to be opened once written.
    if (fileFailedToOpen() && !url().empty()) environment_.forgetRecentDocument(url());
    // Nor does the tab stay on the failure: it tries again once the file
    // changes, as it would have once the document saw it change.
    if (reopened_ && failedToOpen() && !watchingFailedReload_) {
      watchingFailedReload_ = true;
      ui::unawaited(reloadOnceTheFileChanges(), "Workspace.reloadOnceTheFileChanges");
    }
  });
  // Loading has made the editor's find manager by now.
  searcher_->init();
}

ui::Future<std::optional<json>> EditorWorkspace::chooseViewport() {
  std::weak_ptr<int> alive = lifetime_;
  try {
    if (savedState_->contains("viewport")) co_return savedViewport(*savedState_);
    std::string url = this->url();
    std::optional<std::string> text = co_await environment_.readAttribute(url, System::kViewportAttribute);
    if (alive.expired()) co_return std::nullopt;
    // An attribute that holds no JSON object counts as absent.
    if (std::optional<json> viewport = viewportFromAttribute(text)) co_return viewport;
    text = co_await environment_.readAttribute(url, kLegacyViewportAttribute);
    if (alive.expired()) co_return std::nullopt;
    co_return viewportFromAttribute(text);
  } catch (...) {
    Logger::captureException(std::current_exception(), "");
  }
  co_return std::nullopt;
}

void EditorWorkspace::onSuccess() {
  Document& document = editor_->document();
  documentListeners_ = {document.uriNotifier().addListener([this] { notifyListeners(); }),
                        document.dirtyNotifier().addListener([this] { notifyListeners(); }),
                        document.lockedNotifier().addListener([this] { notifyListeners(); }),
                        document.fileChangedNotifier().addListener([this] { onFileChanged(); })};
  notifyListeners();
}

void EditorWorkspace::onFileChanged() {
  // After the notification: a reload closes this tab.
  ui::EventLoop::current().scheduleMicrotask([this, alive = std::weak_ptr<int>(lifetime_)] {
    if (!alive.expired()) ui::unawaited(showFileAsItIsNow(), "Workspace.onFileChanged");
  });
}

ui::Future<void> EditorWorkspace::showFileAsItIsNow() {
  std::weak_ptr<int> alive = lifetime_;
  // Text typed into a form field is a change only once committed, as at a
  // close; an element being edited holds typing the document has not seen.
  co_await editor_->commitFocusedFormField();
  if (alive.expired()) co_return;
  // Without changes of its own the tab shows the file as it is now, once
  // nobody writes it any more; with some it keeps them, and the user learns
  // why they cannot be saved before trying.
  auto hasChanges = [this] {
    return editor_->document().dirty() || hasUnappliedPageChanges() || editor_->editingElement();
  };
  std::optional<std::string> settledOn;
  if (!hasChanges()) {
    settledOn = co_await waitUntilTheFileSettles(co_await environment_.fileState(url()));
    if (alive.expired()) co_return;
    co_await editor_->commitFocusedFormField();
    if (alive.expired()) co_return;
  }
  // Changes made while the file was being written are kept as well.
  if (hasChanges()) {
    co_await editor_->document().reportFileChanged();
    co_return;
  }
  ui::EventLoop::current().scheduleMicrotask([this, alive, settledOn = std::move(settledOn)] {
    if (!alive.expired()) reload(settledOn);
  });
}

ui::Future<std::string> EditorWorkspace::waitUntilTheFileSettles(std::string before) {
  std::weak_ptr<int> alive = lifetime_;
  for (int look = 0; look < kFileSettleLooks; ++look) {
    co_await ui::delay(kFileSettleTime);
    if (alive.expired()) break;
    std::string now = co_await environment_.fileState(url());
    if (alive.expired() || now == before) break;
    before = std::move(now);
  }
  co_return before;
}

ui::Future<void> EditorWorkspace::reloadOnceTheFileChanges() {
  std::weak_ptr<int> alive = lifetime_;
  // A closed tab may be kept a while (its removal animates, or a list still
  // holds it): it stops watching as soon as it has closed.
  auto gone = [this, alive] { return alive.expired() || hasClosed() || closed(); };
  // Compared with the file the reload found, where known: a change made
  // while it was opening counts.
  std::string now = co_await environment_.fileState(url());
  if (gone()) co_return;
  const std::string failedOn = reloadedOn_.value_or(now);
  while (now == failedOn) {
    co_await ui::delay(kFileSettleTime);
    if (gone()) co_return;
    now = co_await environment_.fileState(url());
    if (gone()) co_return;
  }
  std::string settledOn = co_await waitUntilTheFileSettles(std::move(now));
  if (gone()) co_return;
  ui::EventLoop::current().scheduleMicrotask([this, alive, settledOn = std::move(settledOn)] {
    if (!alive.expired()) reload(settledOn);
  });
}

std::string EditorWorkspace::title() const {
  std::string title = workspaceBaseTitle(url());
  if (!isLoaded()) return title;
  const Document& document = editor_->document();
  if (document.dirty()) title = "* " + title;
  if (document.locked()) title += std::string(" - ") + kLockedMark;
  return title;
}

json EditorWorkspace::props() const {
  // A tab never shown in this run keeps what it was restored with; one
  // opened in this run and never shown has only its file to keep, without
  // which the next start would drop it.
  if (!isLoaded()) {
    json state = *savedState_;
    if (!state.contains("url")) state["url"] = url();
    return state;
  }
  json& state = *savedState_;
  state["url"] = url();
  std::optional<json> viewport = success() ? environment_.currentViewport(*editor_) : std::nullopt;
  // A file caught while being written keeps the view its tab had, for when
  // it opens again.
  const bool keepsView = reopened_ && failedToOpen() && state.contains("viewport");
  if (!keepsView) state["viewport"] = viewport ? *viewport : json::object();
  state["sidebar"] = sidebar_->state();
  return state;
}

ui::Future<TabCloseDisposition> EditorWorkspace::shouldClose() {
  std::weak_ptr<int> alive = lifetime_;
  if (success()) {
    co_await editor_->commitFocusedFormField();
    if (alive.expired()) co_return TabCloseDisposition::discardChanges;
    // Typing into a text block may not have reached the document yet: it
    // goes there first, so that it counts as a change. The editing goes on
    // until the answer: a user who cancels types on where they left off,
    // and a save ends it before writing.
    co_await editor_->sendSelectedElementEdits();
    if (alive.expired()) co_return TabCloseDisposition::discardChanges;
    // So are the entries of a properties dialog still open over the tab.
    co_await editor_->document().heldMetaEntries().send();
    if (alive.expired()) co_return TabCloseDisposition::discardChanges;
  }
  if (!environment_.hasRootContext()) co_return TabCloseDisposition::discardChanges;
  if (!editor_->document().dirty() && !hasUnappliedPageChanges()) co_return TabCloseDisposition::discardChanges;
  std::string name = savePromptFileName(url());
  co_return co_await environment_.savePrompt(std::move(name));
}

bool EditorWorkspace::hasUnappliedPageChanges() const { return pageChanges_ && pageChanges_->pending(); }

ui::Future<bool> EditorWorkspace::willClose(TabCloseDisposition disposition) {
  std::weak_ptr<int> alive = lifetime_;
  if (!editor_->loaded()) {
    // Still opening or asking for a password: the editor lets the
    // connection go now, or once it exists; a load not started yet does
    // not start.
    if (!editor_->channel()) *closeOnceConnected_ = true;
    ui::unawaited(editor_->close(), "Workspace.willClose");
    didFinishDisposing();
    co_return true;
  }
  if (disposition == TabCloseDisposition::save && hasUnappliedPageChanges()) {
    // Copied: applying may end the organizer, which lets go of its hooks.
    std::function<ui::Future<bool>()> apply = pageChanges_->apply;
    bool applied = co_await apply();
    if (alive.expired() || !applied) co_return false;
  }
  if (disposition == TabCloseDisposition::save && editor_->document().dirty()) {
    co_await editor_->select(nullptr);
    if (alive.expired()) co_return false;
    bool saved = co_await editor_->save();
    if (alive.expired() || !saved) co_return false;
    // An edit made while the file was written is not in it.
    if (editor_->document().dirty()) co_return false;
  }
  co_await closeEditor();
  co_return true;
}

ui::Future<void> EditorWorkspace::closeEditor() {
  std::weak_ptr<int> alive = lifetime_;
  std::shared_ptr<Editor> editor = editor_;
  if (editor->success()) {
    try {
      std::optional<json> viewport = environment_.currentViewport(*editor);
      if (viewport) {
        std::string text = viewport->dump();
        co_await environment_.writeViewportAttribute(url(), std::move(text));
      }
    } catch (...) {
      Logger::captureException(std::current_exception(), "");
    }
  }
  co_await editor->close();
  if (!alive.expired()) didFinishDisposing();
}

std::shared_ptr<EditorWorkspace> EditorWorkspace::reloaded() const {
  // An open tab's view now; else what it was given.
  auto next = std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(editor_->document().uri()),
                                                success() ? props() : *savedState_, environment_);
  next->reopened_ = true;
  return next;
}

WorkspacePtr EditorWorkspace::openedAgain() const {
  std::shared_ptr<EditorWorkspace> next = reloaded();
  // Whether a failure means the file is gone is as it was for this tab.
  next->reopened_ = reopened_;
  return next;
}

std::shared_ptr<EditorWorkspace> EditorWorkspace::reload(std::optional<std::string> fileState) {
  std::shared_ptr<EditorWorkspace> next = reloaded();
  next->reloadedOn_ = std::move(fileState);
  if (TabModel* tabs = model()) tabs->replace(*this, next);
  return next;
}

}  // namespace folivra
