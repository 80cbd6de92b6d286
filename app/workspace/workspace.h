#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "pdf/src/document_initial_params.h"
#include "pdf/src/editor_services.h"
#include "pdf/src/element_type.h"
#include "pdf/src/uri.h"
#include "tabs/workspace.h"
#include "ui/foundation/future.h"
#include "workspace/workspace_commands.h"

namespace folivra {

class Editor;
class EditorWorkspace;
class Intent;
class PDFViewport;
class Searcher;
class UndoManager;

// What a document tab needs around it. Every part may be left out: the
// defaults use the host's extended attributes, the preferences and the window.
struct WorkspaceEnvironment {
  EditorServices editorServices;
  // The text of one extended attribute of the file; none when absent.
  std::function<ui::Future<std::optional<std::string>>(std::string url, std::string key)> readAttribute;
  // Writes the viewport attribute of the file.
  std::function<ui::Future<void>(std::string url, std::string text)> writeViewportAttribute;
  // The viewport a document opens with when nothing was saved for it.
  std::function<nlohmann::json()> preferredViewport;
  // The editor's current viewport state; none without a viewport.
  std::function<std::optional<nlohmann::json>(Editor&)> currentViewport;
  // Whether the window still has a screen to ask on.
  std::function<bool()> hasRootContext;
  // Asks whether to save the changes of the file named `fileName`; a prompt
  // closed without a choice answers cancel.
  std::function<ui::Future<TabCloseDisposition>(std::string fileName)> savePrompt;
  // Sends the file to the printer, with the password that opens it ("" for none).
  std::function<void(const std::string& url, const std::string& password)> print;
  // Takes a file that could not be opened out of the recent documents.
  std::function<void(const std::string& url)> forgetRecentDocument;
  // What the file at `url` is like now as far as writing it shows (its
  // size, last write and identity), read off the main thread; "" when it
  // cannot be read. Equal answers some time apart say nobody is writing it.
  std::function<ui::Future<std::string>(std::string url)> fileState;
  // The document dialogs for the tab; by default shown over the window's
  // root screen (nothing without one).
  std::function<void(EditorWorkspace&)> showDocumentProperties;
  std::function<void(EditorWorkspace&)> changePassword;
  std::function<void(EditorWorkspace&)> compress;
  std::function<void(EditorWorkspace&)> choosePageToJump;
};

// The viewport the preferences give a document that has none of its own:
// the stored zoom and fitting, at the top of the first page.
nlohmann::json preferredViewportState();

// A document tab on one editor: it loads its document on its first
// selection, with the viewport of its saved state, else the file's extended
// attribute, else the preferences; it closes with the save prompt and writes
// the viewport back into the file. Loop thread only.
class EditorWorkspace : public Workspace, public std::enable_shared_from_this<EditorWorkspace> {
 public:
  EditorWorkspace(DocumentInitialParams params, const nlohmann::json& savedState,
                  WorkspaceEnvironment environment = {});
  ~EditorWorkspace() override;

  // The factory of the tab model for this environment.
  static WorkspaceFactory factory(WorkspaceEnvironment environment = {});

  Editor& editor() const { return *editor_; }
  UndoManager& undoManager() const { return *undoManager_; }
  Searcher& searcher() const { return *searcher_; }
  // The editor's viewport; null until the document has opened.
  PDFViewport* viewport() const;
  bool success() const;
  bool encrypted() const;

  // --- Workspace ---
  std::string url() const override;
  bool hasLoadedSuccessfully() const override { return success(); }
  bool fileFailedToOpen() const override;
  bool failedToOpen() const override;
  WorkspacePtr openedAgain() const override;
  ui::ValueNotifier<bool>& isEditingPages() override { return editingPages_; }
  SidebarData& sidebar() override { return *sidebar_; }
  ui::FocusNode* findFieldFocusNode() override;
  ui::Listenable* modeListenable() override;
  std::string title() const override;
  nlohmann::json props() const override;
  ui::Future<TabCloseDisposition> shouldClose() override;
  ui::Future<bool> willClose(TabCloseDisposition disposition) override;

  // --- Commands ---
  // Whether `command` may run now: those that need the document wait for it
  // to have opened. The view commands have no condition of their own but do
  // nothing without a viewport.
  bool canRun(WorkspaceCommand command) const;
  void print();
  void showDocumentProperties();
  void changePassword();
  void compress();
  void choosePageToJump();

  // View. The value given to the fitting setters is not looked at.
  void setFitToPage(bool);
  void setFitToWidth(bool);
  void setZoom(double zoom);
  // A zoom one step in or out asked for; see `PDFViewport::stepZoom`.
  void stepZoom(double zoom, bool in);
  // The zoom asked for (the viewport clamps it); none without a viewport.
  std::optional<double> zoomIn();
  std::optional<double> zoomOut();
  void setTwoUpView(bool twoUp);
  // The view's state for the menus' check marks; the defaults without a viewport.
  double zoom() const;
  bool fitToPage() const;
  bool fitToWidth() const;
  bool isTwoUpView() const;

  // Moving through the document.
  void goBack();
  void goForward();
  void scrollPageDown();
  void scrollPageUp();
  void jumpToPage(int pageIndex);
  void jumpToFirstPage();
  void jumpToLastPage();
  void jumpToPrevPage();
  void jumpToNextPage();
  void goToDestination(const std::optional<Destination>& destination);

  // Tools: the tool command of `intent` switches its tool on in its mode, or
  // off when it is already on.
  void toggleModeWithIntent(const Intent& intent);
  // The element kind each tool command chooses, by the command's type name.
  const std::map<std::string, ElementTypePtr, std::less<>>& elementTypes();
  void addOutlineItemWithCurrentSelection();
  // Leaves any tool mode, then shows the page organizer or the arena.
  void toggleOrganizer();
  // Back to the arena; answers false.
  bool activeArena();

  // The page organizer's arrangement while it is shown: closing the tab
  // asks about an arrangement not yet applied as about unsaved changes, and
  // its Save applies it first. `apply` is true once the document has it.
  struct UnappliedPageChanges {
    std::function<bool()> pending;
    std::function<ui::Future<bool>()> apply;
  };
  void setUnappliedPageChanges(std::optional<UnappliedPageChanges> changes) { pageChanges_ = std::move(changes); }

  // The same file with its current password and view in a new tab state.
  // It opens the file as a tab showing it already: a failure then is no
  // sign that the file is gone, so the recent documents and the kept tabs
  // keep it.
  std::shared_ptr<EditorWorkspace> reloaded() const;
  // Puts `reloaded()` in this tab's place; this tab then closes dropping its
  // changes. Answers the new tab. `fileState` is what fileState told of the
  // file just before, where known.
  std::shared_ptr<EditorWorkspace> reload(std::optional<std::string> fileState = std::nullopt);

 protected:
  ui::Future<void> loadImpl() override;

 private:
  // Multiplies the zoom by `factor`; answers the zoom asked for, none without a viewport.
  std::optional<double> zoomBy(double factor);
  ui::Future<std::optional<nlohmann::json>> chooseViewport();
  void onSuccess();
  // Another program wrote into the file this tab reads from.
  void onFileChanged();
  ui::Future<void> showFileAsItIsNow();
  // Waits until the file, which was like `before`, looks the same twice a
  // while apart, or until it has been looked at long enough.
  // Answers what the file was like at the last look.
  ui::Future<std::string> waitUntilTheFileSettles(std::string before);
  // For a tab whose reload could not open the file: reloads once the file
  // changed and settled.
  ui::Future<void> reloadOnceTheFileChanges();
  bool hasUnappliedPageChanges() const;
  ui::Future<void> closeEditor();

  DocumentInitialParams params_;
  std::shared_ptr<nlohmann::json> savedState_;
  WorkspaceEnvironment environment_;
  std::shared_ptr<UndoManager> undoManager_;
  // Shared with the opening, which may outlive a tab closed while connecting.
  std::shared_ptr<Editor> editor_;
  std::unique_ptr<SidebarData> sidebar_;
  std::unique_ptr<Searcher> searcher_;
  std::map<std::string, ElementTypePtr, std::less<>> elementTypes_;
  ui::ValueNotifier<bool> editingPages_{false};
  std::optional<UnappliedPageChanges> pageChanges_;
  // Set when the tab closes before the editor's connection exists.
  std::shared_ptr<bool> closeOnceConnected_ = std::make_shared<bool>(false);
  // Made by reloaded(): it takes the place of a tab that showed the file.
  bool reopened_ = false;
  // Set once a tab made so has failed to open the file and waits for it to change.
  bool watchingFailedReload_ = false;
  // What fileState told of the file just before this tab was made to reload it.
  std::optional<std::string> reloadedOn_;
  // On the document's URI, dirty, locked and file-changed notifiers, in that
  // order; empty until the document has opened.
  std::vector<ui::ListenerId> documentListeners_;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

// "report" for ".../report.pdf"; "Untitled" for a blank URL.
std::string workspaceBaseTitle(const std::string& url);

}  // namespace folivra
