#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/src/file_util.h"
#include "controls/collection_view_controller.h"
#include "pdf/src/uri.h"
#include "ui/foundation/change_notifier.h"
#include "ui/foundation/future.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/focus_manager.h"
#include "workspace/organizer/transient_page_item.h"
#include "workspace/workspace_bound_state.h"

namespace folivra {

class BackgroundWorker;
class Document;

// The page organizer of a document tab: the second page of its contents,
// shown while the tab edits its pages. A grid of the document's pages that
// the user rearranges, rotates, removes, copies, pastes, extracts and fills
// with blank pages and the pages of other files; nothing reaches the
// document until Done (or a double click on a page) sends the whole
// arrangement to the engine in one request.
class PageOrganizer : public WorkspaceBoundWidget {
 public:
  explicit PageOrganizer(std::shared_ptr<EditorWorkspace> workspace, ui::Key key = {})
      : WorkspaceBoundWidget(std::move(key), std::move(workspace)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
};

// The organizer while it is shown: it starts from the document's current
// pages each time and is dropped when the tab returns to the arena, with
// whatever was not submitted.
class PageOrganizerState : public WorkspaceBoundState<PageOrganizer> {
 public:
  // After a successful double click, the wait before the document goes to
  // the clicked page: the engine has sent the new page list by then.
  static constexpr auto kNavigationDelay = std::chrono::milliseconds(100);
  static constexpr const char* kSubmitFailedTitle = "Could not apply the page changes";
  static constexpr const char* kSubmitFailedMessage =
      "Your arrangement is still here. Try Done again, or Cancel to discard it.";
  static constexpr const char* kExtractFailedTitle = "Could not extract the page";
  static constexpr const char* kExtractFailedMessage =
      "Nothing was written there. Check the folder's permissions and free space, or choose another place.";

  PageOrganizerState();
  ~PageOrganizerState() override;
  void initState() override;
  void dispose() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

  UICollectionViewController<PageItemPtr>& collection() const { return *collection_; }
  ui::ValueNotifier<bool>& hasSelection() { return hasSelection_; }
  ui::ValueNotifier<bool>& canPaste() { return canPaste_; }
  ui::ValueNotifier<bool>& busy() { return busy_; }
  std::optional<PageItemPtr> selected() const { return collection_->selectedItem(); }
  void setSelected(const std::optional<PageItemPtr>& item) { collection_->selectItem(item); }

  // --- Commands ---
  void addBlankPage();
  ui::Future<void> appendFile();
  ui::Future<void> paste();
  // True when the clipboard now holds the page.
  ui::Future<bool> copy();
  ui::Future<void> cut();
  void deletePage();
  void rotate();
  ui::Future<void> extract();
  void cancel();
  ui::Future<void> done();

  // --- Steps ---
  // Inserts the pages of these files after the selection, in one step.
  ui::Future<void> doInsertFiles(std::vector<URI> uris);
  // Writes the selected page into `output`; true only when a file with
  // contents is there afterwards. Nothing for a blank page.
  ui::Future<bool> doExtract(std::string output);
  // A double click on `item`: submit, then go to its new place.
  ui::Future<void> navigateTo(PageItemPtr item);
  ui::Future<SubmitResult> submit();
  void reportSubmitFailure();
  // Whether the arrangement differs from the document's pages.
  bool hasUnappliedChanges() const;
  // Submits for a tab that closes with its changes saved: true once applied.
  ui::Future<bool> applyBeforeClose();
  // Requests the thumbnails of the cells the grid laid out.
  void didFinishLayout(int first, int last);
  // The grid's keyboard commands; true when the organizer took it.
  bool handleIntentFromCollectionView(const TheatreIntent& intent);
  // The context menu of the cell at `position`, at `globalPosition`.
  ui::Future<void> showContextMenu(PageItemPtr item, int position, ui::Offset globalPosition);

  // Shown, and still the tab's edited part.
  bool isShown() const;

 private:
  void doInit();
  // The cells of this document's pages take the thumbnails of the file as
  // just saved, and those laid out are asked for.
  void showSavedThumbs();
  ui::Future<void> updateCanPaste();
  // The page of this document whose bytes this organizer's copy or cut put
  // on the clipboard, read back from there as `clipboardFile`, while the
  // arrangement lacks that page; none otherwise.
  ui::Future<std::optional<PageItemPtr>> pageTakenOut(std::string clipboardFile);
  // With a `newPassword`, the file is written locked with it.
  ui::Future<bool> extractPage(PageItemPtr page, std::string output, std::string newPassword = {});
  ui::WidgetRef buildItem(ui::BuildContext& context, int position, const PageItemPtr& item);
  BackgroundWorker& diskWorker();
  Document& document() const;
  bool isDark() const;

  std::unique_ptr<UICollectionViewController<PageItemPtr>> collection_;
  ui::ValueNotifier<bool> hasSelection_{false};
  ui::ValueNotifier<bool> canPaste_{false};
  ui::ValueNotifier<bool> busy_{false};
  // The document's page count when the organizer read its pages.
  std::size_t documentPageCount_ = 0;
  // The document's page order when the organizer read its pages.
  int documentPageOrder_ = 0;
  // The page this organizer last put on the clipboard, as it was then, and
  // the bytes it put there.
  struct ClipboardPage {
    TransientPageItem page;
    FileFingerprint bytes;
  };
  std::optional<ClipboardPage> clipboardPage_;
  // That page, pasted back, until the grid shows it: while it animates the
  // grid holds inserts back, and a second paste meanwhile must not find the
  // page missing and put it back again.
  PageItemPtr pageComingBack_;
  // The cells the grid laid out last; none before its first layout.
  int laidOutFirst_ = 0;
  int laidOutLast_ = -1;
  ui::ListenerId savesListener_{};
  ui::FocusScopeNode focusScope_;
  ui::ActionMap actions_;
  // The disk work (temporary names, written files), off the loop thread.
  std::unique_ptr<BackgroundWorker> diskWorker_;
};

}  // namespace folivra
