/*
 * Shows the body of a document tab and switches it as the document loads. Two signals drive it:
 * the editor's load phase rebuilds the body, and the workspace's own notification creates the two
 * work area pages once the document has opened. From then on the "editing pages" flag moves the
 * pager between those pages, without a rebuild here.
 */
#include "workspace/workspace_contents.h"

#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/lazy_viewport_widget.h"
#include "ui/widgets/listenable_builder.h"
#include "ui/widgets/page_view.h"
#include "workspace/arena/arena.h"
#include "workspace/failure_view.h"
#include "workspace/organizer/page_organizer.h"
#include "workspace/password_view.h"

namespace folivra {

namespace {

class WorkspaceContentsState : public WorkspaceBoundState<WorkspaceContents> {
 public:
  void initState() override {
    WorkspaceBoundState::initState();
    ui::unawaited(workspace().ensureLoaded());
    // Covers a document that had already opened before this state was made; otherwise this does
    // nothing and onWorkspaceChanged builds the pages later.
    buildPagesOnce();
  }

  void dispose() override {
    // The id is empty when the document never opened. The listener captures this state, so it must
    // not outlive it.
    if (editingPagesListener_) workspace().isEditingPages().removeListener(*editingPagesListener_);
    WorkspaceBoundState::dispose();
  }

  ui::WidgetRef build(ui::BuildContext&) override {
    return ui::FocusScope({
        .debugLabel = "Workspace",
        .child = ui::ListenableBuilder({
            .listenables = {&editor().loadPhase()},
            .builder = [this](ui::BuildContext&, const ui::WidgetRef&) { return body(); },
        }),
    });
  }

 protected:
  // The workspace notifies as its document opens: the pages are built in
  // that turn of the loop, before the next frame.
  void onWorkspaceChanged() override { buildPagesOnce(); }

 private:
  ui::WidgetRef body() {
    if (editor().gettingPassword()) return PasswordView(sharedWorkspace());
    if (editor().failed()) return FailureView(editor().document().initialParams().files());
    // Success alone is not enough: until the pages are built the body stays blank. The user cannot
    // scroll the pager, so only the flag turns the page.
    if (editor().success() && !pages_.empty()) {
      return ui::PageView({
          .scrollDirection = ui::Axis::vertical,
          .controller = &pager_,
          .userScrollable = false,
          .children = pages_,
      });
    }
    return ui::SizedBox::expand();
  }

  void buildPagesOnce() {
    // Non-empty pages mean the work is done. A second pass would add the pages twice and overwrite
    // the listener id, leaving the first listener registered after dispose.
    if (!pages_.empty() || !editor().success()) return;
    auto shared = sharedWorkspace();
    // The arena keeps its scroll position, sidebar and find pad while the
    // organizer is shown.
    pages_.push_back(ui::KeepAlive({.child = Arena(shared)}));
    // The order matters: showEditedPart counts on the arena being page 0 and the organizer page 1.
    pages_.push_back(PageOrganizer(shared));
    editingPagesListener_ = workspace().isEditingPages().addListener([this] { showEditedPart(); });
  }

  void showEditedPart() {
    const int page = workspace().isEditingPages().value() ? 1 : 0;
    ui::unawaited(pager_.animateToPage(page, WorkspaceContents::kPageTurnTime, ui::Curves::easeInOut));
  }

  ui::PageController pager_;
  ui::Widgets pages_;
  std::optional<ui::ListenerId> editingPagesListener_;
};

}  // namespace

std::unique_ptr<ui::StateBase> WorkspaceContents::createState() const {
  return std::make_unique<WorkspaceContentsState>();
}

}  // namespace folivra
