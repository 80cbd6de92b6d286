/*
 * Builds the table that maps application intents to actions, along with the coroutines and address
 * helpers its rows call. No row holds a window or tab: one that needs them looks up the current
 * window, tab model or selected workspace when it runs, and does nothing if that is absent.
 * Commands that need a file panel or the clipboard run as coroutines, wait for the answer, then
 * dispatch a second intent carrying the result, which can come back to another row here. Document
 * commands mostly go through WorkspaceBoundAction, which ties them to the state of the selected
 * workspace.
 */
#include "window_actions/application_actions.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "about_dialog.h"
#include "actions/intents.h"
#include "base/src/logger.h"
#include "base/src/open_url.h"
#include "base/src/undo_manager.h"
#include "debug.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/locked_page_copy.h"
#include "prefs.h"
#include "prefs_dialog.h"
#include "review_prompt.h"
#include "tabs/tab_model.h"
#include "window.h"
#include "window_actions/close_all_windows.h"
#include "workspace/arena/find/searcher.h"
#include "workspace/arena/sidebar/sidebar_data.h"
#include "workspace/save_as.h"
#include "workspace/workspace.h"

namespace folivra {

using nlohmann::json;

namespace {

// Looked up afresh on each call and null when there is no window, so callers test the result and
// do not keep it across a co_await.
ApplicationWindow* window() { return ApplicationWindow::instanceOrNull(); }

// Null covers three cases at once: no window, no tab model, or a model of another type. Callers
// therefore need only one test.
TabModel* tabModel() {
  ApplicationWindow* current = window();
  return current ? dynamic_cast<TabModel*>(current->tabModel()) : nullptr;
}

// A follow-up command, such as opening the files an open panel chose: it
// starts at the focused element like a key press.
void dispatch(IntentPtr intent) {
  // Without a window or its command dispatcher the intent is dropped silently.
  ApplicationWindow* current = window();
  if (current && current->commands()) current->commands()->dispatch(intent, nullptr);
}

// The kinds of row.
ActionPtr simple(std::function<void()> callback) { return std::make_shared<SimpleCallbackAction>(std::move(callback)); }

// The callback receives the intent as an I. With I = Intent one action can serve several intent
// types, as openHome and dragging do below, and the callee still gets the concrete object.
template <class I>
ActionPtr callback(std::function<void(const I&)> callback) {
  return std::make_shared<ui::CallbackAction<I>>(std::move(callback));
}

// An empty predicate adds no condition: the row is then enabled by the workspace checks in
// WorkspaceBoundAction::isEnabled alone.
ActionPtr workspaceBound(WorkspaceBoundAction::Callback callback, WorkspaceBoundAction::Predicate predicate = {}) {
  return std::make_shared<WorkspaceBoundAction>(std::move(callback), std::move(predicate));
}

// A document command of the editor's document tab.
ActionPtr onEditorWorkspace(std::function<void(EditorWorkspace&)> command) {
  // The command is moved into the closure because it outlives this call, living as long as the row
  // in the table.
  return workspaceBound([command = std::move(command)](const Intent&, Workspace& workspace) {
    // The cast picks out the editor's own workspace type; for another kind of workspace the
    // command is skipped.
    if (auto* editorWorkspace = dynamic_cast<EditorWorkspace*>(&workspace)) command(*editorWorkspace);
  });
}

// Undo and redo reach the selected document's history whatever its state;
// without a document tab they do nothing.
template <class I>
ActionPtr onUndoManager(ui::Future<void> (UndoManager::*step)()) {
  // Built with callback and not workspaceBound, so neither the loaded check nor the page-editing
  // check applies. The member pointer `step` lets undo and redo share this body.
  return callback<I>([step](const I&) {
    ApplicationWindow* current = window();
    auto* workspace = current ? dynamic_cast<EditorWorkspace*>(current->workspace()) : nullptr;
    // The parentheses around `.*step` are required, as a call binds tighter than `.*`. The step's
    // future is not awaited, so the action returns while the undo or redo may still be running.
    if (workspace) ui::unawaited((workspace->undoManager().*step)(), std::string(I::kTypeName));
  });
}

// The window pointer is used only up to the co_await; afterwards dispatch looks the window up
// again, since it may have gone while the panel was open. An empty list of paths ends the command
// without an intent.
ui::Future<void> chooseFilesToOpen() {
  ApplicationWindow* current = window();
  if (!current) co_return;
  OpenPanelOptions options;
  options.allowedFileTypes = {"pdf"};
  options.allowsMultipleSelection = true;
  std::vector<std::string> paths = co_await current->showOpenPanel(std::move(options));
  if (!paths.empty()) {
    dispatch(std::make_shared<DocumentOpenIntent>(std::move(paths), std::string(intent_source::fileOpenPanel)));
  }
}

// Opens the chosen files as new documents, each as one input of `format`.
ui::Future<void> chooseFilesForNewDocument(std::vector<std::string> fileTypes, std::string format) {
  // Both parameters are taken by value because the coroutine outlives the caller's full
  // expression: `format` is read after the panel returns, when a reference to the caller's
  // temporary string would dangle.
  ApplicationWindow* current = window();
  if (!current) co_return;
  OpenPanelOptions options;
  options.allowedFileTypes = std::move(fileTypes);
  options.allowsMultipleSelection = true;
  std::vector<std::string> paths = co_await current->showOpenPanel(std::move(options));
  if (paths.empty()) co_return;
  auto inputs = std::make_shared<json>(json::array());
  for (const std::string& path : paths) inputs->push_back({{"format", format}, {"url", path}});
  dispatch(std::make_shared<DocumentNewIntent>(std::move(inputs)));
}

// Waits twice, first for the clipboard and then for the passwords, and touches the window only
// before the first wait. There is no test for an empty result: an empty list becomes an empty
// array, the same input DocumentNewEmptyIntent sends.
ui::Future<void> newDocumentFromClipboard() {
  ApplicationWindow* current = window();
  if (!current) co_return;
  std::vector<json> read = co_await current->readClipboard(false);
  // Pages this run copied from a protected document open with their copy's password.
  std::vector<json> items = co_await withLockedCopyPassword(std::move(read));
  dispatch(std::make_shared<DocumentNewIntent>(std::make_shared<json>(std::move(items))));
}

// The selected document tab, held while a command on it waits.
std::shared_ptr<EditorWorkspace> selectedEditorWorkspace() {
  // The cast shares ownership with the tab model, so the result keeps the workspace alive by
  // itself. It is null without a window, without a selected tab, or when the selected tab is not
  // an editor.
  TabModel* tabs = tabModel();
  return tabs ? std::dynamic_pointer_cast<EditorWorkspace>(tabs->selectedOrNull()) : nullptr;
}

// Saves the document, to `url` or over its file.
ui::Future<void> saveDocument(std::shared_ptr<EditorWorkspace> workspace, std::optional<std::string> url) {
  // The shared_ptr parameter lives in the coroutine's frame, so the workspace and its editor
  // outlast the save even if the tab model lets go of the tab meanwhile.
  if (!workspace) co_return;
  co_await workspace->editor().save(std::move(url));
}

// Both spellings of each extension, as pictures come named either way.
const std::vector<std::string> kImageTypes = {"jpg", "jpeg", "png", "bmp", "gif", "tiff", "tif"};

// Works on a copy, leaving kImageTypes as it is for the images-only panel: 7 picture extensions
// plus 5 text ones give 12.
std::vector<std::string> newDocumentFileTypes() {
  std::vector<std::string> types = kImageTypes;
  types.insert(types.end(), {"txt", "doc", "docx", "rtf", "rtfd"});
  return types;
}

void setThemeMode(ThemeMode mode) { Prefs::instance().setThemeMode(mode); }

// Characters that stand for themselves in a query component; every other
// byte of the text's UTF-8 is percent-encoded, so that "&", "#", "+" and "="
// in a selected text cannot add or cut parameters of the address.
bool unreservedInQuery(unsigned char c) {
  // Not std::isalnum: under some locales it takes bytes above 127 for letters.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

// The two parts are joined with nothing between them, so the callers here pass a path with its
// leading slash, as in "/help".
std::string makerPageAddress(std::string_view path) { return FOLIVRA_SITE_ADDRESS + std::string(path); }

// Goes byte by byte, not character by character, so a letter outside ASCII yields several escapes:
// "a b&é" appends "a%20b%26%C3%A9". Empty text returns the search address alone.
std::string webSearchAddress(std::string_view text) {
  std::string address = FOLIVRA_WEB_SEARCH_ADDRESS;
  // The bytes must be unsigned. Where char is signed, 0xC3 would become a negative int, print as
  // FFFFFFC3 and be cut short by the four-byte buffer.
  for (unsigned char c : text) {
    if (unreservedInQuery(c)) {
      address += static_cast<char>(c);
    } else {
      // Exactly enough for the percent sign, two hex digits and the terminating zero; "%%" in the
      // format prints the single percent sign.
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      address += escape;
    }
  }
  return address;
}

// The function-local static is constructed on the first call, and the language makes that
// construction happen once even if threads race to it.
ApplicationActionManager& ApplicationActionManager::instance() {
  static ApplicationActionManager manager;
  return manager;
}

// Fills the table in three steps: the large assignment, then two loops that insert more rows. The
// assignment must come first because it replaces the whole map, and rows inserted earlier would be
// lost.
ApplicationActionManager::ApplicationActionManager() {
  // Shared by the merge, split and batch rows. The intent itself is passed on, so the tab model
  // receives which tool was asked for; no document needs to be open.
  const ActionPtr openHome = callback<Intent>([](const Intent& intent) {
    if (TabModel* tabs = tabModel()) tabs->openHomeWithIntent(intent);
  });
  // One action serves the four sidebar rows, with the intent telling them apart. It uses the
  // Workspace interface directly, so unlike the onEditorWorkspace rows it is not limited to editor
  // tabs.
  const ActionPtr toggleSidebar = workspaceBound(
      [](const Intent& intent, Workspace& workspace) { workspace.sidebar().toggleWithIntent(intent); });

  // onIntent gives its lambda the intent in its own type, while bindAction pairs a type with a
  // ready-made action. Choosing simple or callback over workspaceBound or onEditorWorkspace also
  // decides whether the row depends on a loaded document, so swapping them changes when a command
  // is enabled.
  actions_ = {
      // Documents
      onIntent<DocumentOpenIntent>([](const DocumentOpenIntent& intent) {
        // The paths chosen in chooseFilesToOpen arrive here through its second intent, as one list
        // for a single openURLs call.
        if (ApplicationWindow* current = window()) current->openURLs(intent.urls);
      }),
      onIntent<DocumentChooseFilesIntent>(
          [](const DocumentChooseFilesIntent&) { ui::unawaited(chooseFilesToOpen(), "DocumentChooseFilesIntent"); }),
      onIntent<DocumentNewIntent>([](const DocumentNewIntent& intent) {
        // Only a null pointer is refused. An empty array passes, which is how
        // DocumentNewEmptyIntent gets its new document.
        if (ApplicationWindow* current = window(); current && intent.inputs) current->openNewDocument(*intent.inputs);
      }),
      bindAction<DocumentNewEmptyIntent>(
          simple([] { dispatch(std::make_shared<DocumentNewIntent>(std::make_shared<json>(json::array()))); })),
      bindAction<DocumentNewFromImagesIntent>(simple([] {
        ui::unawaited(chooseFilesForNewDocument(kImageTypes, "image/*"), "DocumentNewFromImagesIntent");
      })),
      bindAction<DocumentNewFromFileIntent>(simple([] {
        // The panel returns paths alone, so every chosen file, pictures included, is labelled
        // "unknown" here.
        ui::unawaited(chooseFilesForNewDocument(newDocumentFileTypes(), "unknown"), "DocumentNewFromFileIntent");
      })),
      bindAction<DocumentNewFromClipboardIntent>(
          simple([] { ui::unawaited(newDocumentFromClipboard(), "DocumentNewFromClipboardIntent"); })),
      bindAction<DocumentShowInFinderIntent>(workspaceBound([](const Intent& intent, Workspace& workspace) {
        // An address in the intent wins over the selected document's own. The row is still bound
        // to the selected workspace, so it needs a loaded one even when the intent names another
        // file.
        const auto* show = dynamic_cast<const DocumentShowInFinderIntent*>(&intent);
        const std::string path = show && show->url ? *show->url : workspace.url();
        // An empty path, from either source, opens no viewer.
        if (ApplicationWindow* current = window(); current && !path.empty()) current->showFileViewer(path);
      })),
      bindAction<DocumentSaveIntent>(workspaceBound(
          [](const Intent&, Workspace&) {
            // The Workspace reference is ignored and the tab fetched again as a shared_ptr,
            // because a plain reference could not keep it alive while the save waits.
            ui::unawaited(saveDocument(selectedEditorWorkspace(), std::nullopt), "DocumentSaveIntent");
          },
          [](Workspace& workspace) {
            // Runs after the checks in WorkspaceBoundAction::isEnabled, so the workspace is
            // already known to be loaded and not editing pages. A tab that is not an editor has
            // nothing to save here.
            auto* editorWorkspace = dynamic_cast<EditorWorkspace*>(&workspace);
            if (!editorWorkspace) return false;
            // A comment still being typed in a note's panel is a change
            // the save writes, though the document has not heard of it.
            const Editor& editor = editorWorkspace->editor();
            // Any one of the three is enough: with dirty() false, a focused form text field still
            // enables Save.
            return editor.document().dirty() || editor.isFormTextFieldFocused() ||
                   editor.selectedElementHoldsEdits();
          })),
      bindAction<DocumentSaveAsIntent>(workspaceBound([](const Intent&, Workspace&) {
        // There is no predicate here, so unlike Save this is also enabled for a document without
        // changes.
        ui::unawaited(saveDocumentAs(selectedEditorWorkspace()), "DocumentSaveAsIntent");
      })),
      bindAction<DocumentShowPropertiesIntent>(
          onEditorWorkspace([](EditorWorkspace& workspace) { workspace.showDocumentProperties(); })),
      bindAction<PrintIntent>(onEditorWorkspace([](EditorWorkspace& workspace) { workspace.print(); })),
      bindAction<CompressIntent>(onEditorWorkspace([](EditorWorkspace& workspace) { workspace.compress(); })),
      bindAction<ChangePasswordIntent>(
          onEditorWorkspace([](EditorWorkspace& workspace) { workspace.changePassword(); })),

      // Tabs and window
      bindAction<TabNewIntent>(simple([] {
        if (TabModel* tabs = tabModel()) tabs->openHome();
      })),
      bindAction<TabCloseIntent>(simple([] {
        if (TabModel* tabs = tabModel()) ui::unawaited(tabs->closeSelectedTab(), "TabCloseIntent");
      })),
      onIntent<TabCloseOtherTabsIntent>([](const TabCloseOtherTabsIntent& intent) {
        // The tab to keep comes from the intent and need not be the selected one.
        if (TabModel* tabs = tabModel()) ui::unawaited(tabs->closeOthers(intent.tab), "TabCloseOtherTabsIntent");
      }),
      onIntent<TabCloseRightTabsIntent>([](const TabCloseRightTabsIntent& intent) {
        if (TabModel* tabs = tabModel()) ui::unawaited(tabs->closeRightTabs(intent.tab), "TabCloseRightTabsIntent");
      }),
      bindAction<TabNextIntent>(simple([] {
        if (TabModel* tabs = tabModel()) tabs->selectNextTab();
      })),
      bindAction<TabPrevIntent>(simple([] {
        if (TabModel* tabs = tabModel()) tabs->selectPrevTab();
      })),
      bindAction<WindowCloseIntent>(simple([] {
        if (ApplicationWindow* current = window()) ui::unawaited(current->closeWindow(), "WindowCloseIntent");
      })),
      // Ending at once would lose changed documents and the kept tabs: the
      // window closes as its close button does, then the program ends.
      bindAction<WindowCloseAllIntent>(simple([] { ui::unawaited(closeAllWindows(), "WindowCloseAllIntent"); })),
      bindAction<WindowMinimizeIntent>(simple([] {
        if (ApplicationWindow* current = window()) current->minimizeWindow();
      })),
      bindAction<WindowZoomIntent>(simple([] {
        if (ApplicationWindow* current = window()) current->zoomWindow();
      })),
      bindAction<WindowSystemMenuIntent>(simple([] {
        if (ApplicationWindow* current = window()) current->showSystemMenu(false);
      })),

      // View
      bindAction<ViewSinglePageIntent>(
          onEditorWorkspace([](EditorWorkspace& workspace) { workspace.setTwoUpView(false); })),
      bindAction<ViewTwoPagesIntent>(
          onEditorWorkspace([](EditorWorkspace& workspace) { workspace.setTwoUpView(true); })),
      bindAction<ViewZoomInIntent>(onEditorWorkspace([](EditorWorkspace& workspace) { workspace.zoomIn(); })),
      bindAction<ViewZoomOutIntent>(onEditorWorkspace([](EditorWorkspace& workspace) { workspace.zoomOut(); })),
      bindAction<ViewZoom75Intent>(onEditorWorkspace([](EditorWorkspace& workspace) { workspace.setZoom(0.75); })),
      bindAction<ViewZoom100Intent>(onEditorWorkspace([](EditorWorkspace& workspace) { workspace.setZoom(1); })),
      bindAction<ViewZoom200Intent>(onEditorWorkspace([](EditorWorkspace& workspace) { workspace.setZoom(2); })),
      bindAction<ViewZoomFitWidthIntent>(
          onEditorWorkspace([](EditorWorkspace& workspace) { workspace.setFitToWidth(true); })),
      bindAction<ViewZoomFitPageIntent>(
          onEditorWorkspace([](EditorWorkspace& workspace) { workspace.setFitToPage(true); })),
      bindAction<SidebarNoneIntent>(toggleSidebar),
      bindAction<SidebarOutlineIntent>(toggleSidebar),
      bindAction<SidebarThumbsIntent>(toggleSidebar),
      bindAction<SidebarAnnotationsIntent>(toggleSidebar),
      bindAction<ViewToggleTitlebarIntent>(simple([] {
        if (ApplicationWindow* current = window()) current->toggleTitlebar();
      })),
      bindAction<ViewToggleFullScreenIntent>(simple([] {
        if (ApplicationWindow* current = window()) current->toggleFullScreen();
      })),
      bindAction<ViewThemeModeLightIntent>(simple([] { setThemeMode(ThemeMode::light); })),
      bindAction<ViewThemeModeDarkIntent>(simple([] { setThemeMode(ThemeMode::dark); })),
      bindAction<ViewThemeModeSystemIntent>(simple([] { setThemeMode(ThemeMode::system); })),

      // Navigation
      bindAction<PageNextIntent>(onEditorWorkspace([](EditorWorkspace& workspace) { workspace.jumpToNextPage(); })),
      bindAction<PagePrevIntent>(onEditorWorkspace([](EditorWorkspace& workspace) { workspace.jumpToPrevPage(); })),
      bindAction<PageFirstIntent>(onEditorWorkspace([](EditorWorkspace& workspace) { workspace.jumpToFirstPage(); })),
      bindAction<PageLastIntent>(onEditorWorkspace([](EditorWorkspace& workspace) { workspace.jumpToLastPage(); })),
      bindAction<PageUpIntent>(onEditorWorkspace([](EditorWorkspace& workspace) { workspace.scrollPageUp(); })),
      bindAction<PageDownIntent>(onEditorWorkspace([](EditorWorkspace& workspace) { workspace.scrollPageDown(); })),
      bindAction<PageBackIntent>(onEditorWorkspace([](EditorWorkspace& workspace) { workspace.goBack(); })),
      bindAction<PageForwardIntent>(onEditorWorkspace([](EditorWorkspace& workspace) { workspace.goForward(); })),
      bindAction<PageChooseToJumpIntent>(
          onEditorWorkspace([](EditorWorkspace& workspace) { workspace.choosePageToJump(); })),

      // Edit
      bindAction<UndoIntent>(onUndoManager<UndoIntent>(&UndoManager::undo)),
      bindAction<RedoIntent>(onUndoManager<RedoIntent>(&UndoManager::redo)),
      bindAction<CutIntent>(disabledAction()),
      bindAction<CopyIntent>(disabledAction()),
      bindAction<PasteIntent>(disabledAction()),
      bindAction<SelectAllIntent>(disabledAction()),
      bindAction<OutlineItemAddIntent>(
          onEditorWorkspace([](EditorWorkspace& workspace) { workspace.addOutlineItemWithCurrentSelection(); })),
      bindAction<FindIntent>(
          onEditorWorkspace([](EditorWorkspace& workspace) { workspace.searcher().focusFindTextField(); })),
      bindAction<FindNextIntent>(notImplementedAction()),
      bindAction<FindPrevIntent>(notImplementedAction()),

      // Tools
      bindAction<ToolToggleOrganizerIntent>(
          onEditorWorkspace([](EditorWorkspace& workspace) { workspace.toggleOrganizer(); })),
      bindAction<ToolMergeIntent>(openHome),
      bindAction<ToolSplitIntent>(openHome),
      bindAction<ToolBatchCompressIntent>(openHome),
      bindAction<ToolBatchChangePasswordIntent>(openHome),
      bindAction<ToolBatchConvertIntent>(openHome),
      bindAction<ToolBatchSignIntent>(openHome),

      // Help and application
      bindAction<HelpCenterIntent>(simple([] { openURL(makerPageAddress("/help")); })),
      bindAction<HelpGetStartedIntent>(simple([] { openURL(makerPageAddress("/help/get_started")); })),
      bindAction<HelpFeedbackIntent>(simple([] { openURL(makerPageAddress("/feedback")); })),
      bindAction<HelpPrivacyPolicyIntent>(simple([] { openURL(makerPageAddress("/privacy")); })),
      bindAction<HelpTermsOfServiceIntent>(simple([] { openURL(makerPageAddress("/terms")); })),
      bindAction<HelpRateIntent>(simple([] { ReviewPrompter::instance().openWriteReviewPage(); })),
      bindAction<PrefsIntent>(simple([] { showPrefsDialog(); })),
      bindAction<AboutIntent>(simple([] { showAboutAppDialog(); })),
      bindAction<CheckUpdatesIntent>(simple([] {
        if (ApplicationWindow* current = window()) current->checkForUpdates();
      })),

      // Other
      onIntent<SearchWithGoogleIntent>(
          [](const SearchWithGoogleIntent& intent) { openURL(webSearchAddress(intent.text)); }),
      onIntent<DictionaryLookUpIntent>([](const DictionaryLookUpIntent&) {}),
      bindAction<DebugIntent>(
          simple([] { Logger::debug("Trigger \"DebugIntent\"", "ApplicationActionManager"); })),
      bindAction<DebugPrintInternalStatesIntent>(simple([] { DebugHelper::printInternalStates(); })),
      bindAction<DebugCrashIntent>(simple([] {
        // DebugHelper::crash takes the window by reference, so the pointer has to be tested before
        // it is dereferenced.
        if (ApplicationWindow* current = window()) ui::unawaited(DebugHelper::crash(*current), "DebugCrashIntent");
      })),
      bindAction<DebugThrowExceptionIntent>(simple([] { DebugHelper::throwException(); })),
  };

  // Annotate and edit-content commands switch the editor's tool.
  const ActionPtr toggleMode = workspaceBound([](const Intent& intent, Workspace& workspace) {
    // The one action serves all 17 rows below; the intent is passed on so that the editor can
    // choose the tool from it.
    if (auto* editorWorkspace = dynamic_cast<EditorWorkspace*>(&workspace)) editorWorkspace->toggleModeWithIntent(intent);
  });
  // The elements of a braced list are const, so `auto entry` makes a copy that the insert can then
  // move from. Iterating by reference would leave the std::move copying anyway.
  for (auto entry : {bindAction<AnnotateHighlightIntent>(toggleMode), bindAction<AnnotateUnderlineIntent>(toggleMode),
                     bindAction<AnnotateStrikeoutIntent>(toggleMode), bindAction<AnnotateTextIntent>(toggleMode),
                     bindAction<AnnotatePenIntent>(toggleMode), bindAction<AnnotateEraserIntent>(toggleMode),
                     bindAction<AnnotateNoteIntent>(toggleMode), bindAction<AnnotateStampIntent>(toggleMode),
                     bindAction<AnnotateSignatureIntent>(toggleMode), bindAction<AnnotateRectangleIntent>(toggleMode),
                     bindAction<AnnotateOvalIntent>(toggleMode), bindAction<AnnotateLineIntent>(toggleMode),
                     bindAction<AnnotateArrowIntent>(toggleMode), bindAction<EditContentTextIntent>(toggleMode),
                     bindAction<EditContentImageIntent>(toggleMode), bindAction<EditContentLinkIntent>(toggleMode),
                     bindAction<EditContentRedactIntent>(toggleMode)}) {
    actions_.insert(std::move(entry));
  }

  // Files dragged over the window: the window keeps the drag and opens a drop.
  const ActionPtr dragging = callback<Intent>([](const Intent& intent) {
    // Built with callback and not workspaceBound, so a drag reaches the window even when no
    // document is loaded. All four drag intents come through here, and the window receives the
    // original object to distinguish them.
    if (ApplicationWindow* current = window()) current->handleDraggingIntent(intent);
  });
  for (auto entry : {bindAction<DraggingEnteredIntent>(dragging), bindAction<DraggingUpdatedIntent>(dragging),
                     bindAction<DraggingExitedIntent>(dragging), bindAction<PerformDragOperationIntent>(dragging)}) {
    actions_.insert(std::move(entry));
  }

}

}  // namespace folivra
