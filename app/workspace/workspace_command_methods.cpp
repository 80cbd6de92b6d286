// The document commands of a tab: thin steps on the editor, its viewport,
// the sidebar and the dialogs.

#include <functional>
#include <map>
#include <string_view>

#include <nlohmann/json.hpp>

#include "actions/intents.h"
#include "base/src/logger.h"
#include "base/src/text_util.h"
#include "l10n/app_localizations.h"
#include "pdf/src/app_texts.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/viewport.h"
#include "workspace/arena/sidebar/sidebar_data.h"
#include "workspace/workspace.h"

namespace folivra {
namespace {

// The two steps are factors and not exact inverses: from 1.0, one step in asks for 1.1, and one
// step out from there asks for 0.99, not 1.0.
constexpr double kZoomInStep = 1.1;
constexpr double kZoomOutStep = 0.9;
// What a page scroll keeps in view of the page before.
constexpr double kPageScrollOverlap = 40;

}  // namespace

// The gate the commands below share. Whether a command needs the document comes from its entry in
// the command table, so changing that entry changes the behaviour here too. It says nothing about
// the viewport, which is checked separately where it is used.
bool EditorWorkspace::canRun(WorkspaceCommand command) const {
  return !workspaceCommandInfo(command).needsOpenedDocument || success();
}

void EditorWorkspace::print() {
  if (!canRun(WorkspaceCommand::print)) return;
  // The file as last saved: changes not saved yet are not printed, and a
  // document never saved has no file to print yet, which the user is told.
  const URI& file = editor_->document().uri();
  if (!file.url.empty()) {
    environment_.print(file.url, file.password);
    return;
  }
  std::unique_ptr<AppLocalizations> texts = currentAppLocalizations();
  // The alert is not waited for, so this returns while it is still showing. The request holds its
  // own texts by then, so `texts` may go at the end of the function.
  ui::unawaited(environment_.editorServices.alerts->show(AlertRequest{
                    "print_unsaved", "This document has not been saved yet.",
                    "Save it first: printing prints the document as it was last saved.",
                    {AlertButton{"print_unsaved_ok", upperCase(texts->ok(), texts->localeName()), true, true}}}),
                "Workspace.print");
}

void EditorWorkspace::showDocumentProperties() { environment_.showDocumentProperties(*this); }

void EditorWorkspace::changePassword() {
  if (canRun(WorkspaceCommand::changePassword)) environment_.changePassword(*this);
}

void EditorWorkspace::compress() {
  if (canRun(WorkspaceCommand::compress)) environment_.compress(*this);
}

void EditorWorkspace::choosePageToJump() {
  if (canRun(WorkspaceCommand::choosePageToJump)) environment_.choosePageToJump(*this);
}

void EditorWorkspace::setFitToPage(bool) {
  if (PDFViewport* view = viewport()) view->setFittingType(FittingType::fitPage);
}

void EditorWorkspace::setFitToWidth(bool) {
  if (PDFViewport* view = viewport()) view->setFittingType(FittingType::fitWidth);
}

void EditorWorkspace::setZoom(double zoom) {
  if (PDFViewport* view = viewport()) view->setZoom(zoom);
}

void EditorWorkspace::stepZoom(double zoom, bool in) {
  if (PDFViewport* view = viewport()) view->stepZoom(zoom, in);
}

// The answer is worked out from the zoom before the step and is not read back, so it can differ
// from what the viewport settles on. At zoom 2.0 a step in asks for 2.2 and a step out for 1.8.
std::optional<double> EditorWorkspace::zoomBy(double factor) {
  PDFViewport* view = viewport();
  if (!view) return std::nullopt;
  double zoom = view->zoom() * factor;
  // The direction follows from the factor: 1.1 counts as in, 0.9 as out.
  view->stepZoom(zoom, factor > 1);
  return zoom;
}

std::optional<double> EditorWorkspace::zoomIn() { return zoomBy(kZoomInStep); }

std::optional<double> EditorWorkspace::zoomOut() { return zoomBy(kZoomOutStep); }

void EditorWorkspace::setTwoUpView(bool twoUp) {
  if (PDFViewport* view = viewport()) view->setTwoUpView(twoUp);
}

double EditorWorkspace::zoom() const {
  PDFViewport* view = viewport();
  // A default-made state supplies the zoom, so the menus have a value to show before the document
  // has opened.
  return view ? view->zoom() : ViewportState().zoom;
}

bool EditorWorkspace::fitToPage() const {
  PDFViewport* view = viewport();
  return view && view->fittingType() == FittingType::fitPage;
}

bool EditorWorkspace::fitToWidth() const {
  PDFViewport* view = viewport();
  return view && view->fittingType() == FittingType::fitWidth;
}

bool EditorWorkspace::isTwoUpView() const {
  PDFViewport* view = viewport();
  return view && view->twoUpView();
}

void EditorWorkspace::goBack() {
  if (canRun(WorkspaceCommand::goBack) && viewport()) viewport()->goBack();
}

void EditorWorkspace::goForward() {
  if (canRun(WorkspaceCommand::goForward) && viewport()) viewport()->goForward();
}

void EditorWorkspace::scrollPageDown() {
  if (!canRun(WorkspaceCommand::scrollPageDown) || !viewport()) return;
  // Moves by the visible height less the overlap: a view 800 high scrolls by 760, leaving the last
  // 40 of the old view at the top of the new one.
  viewport()->scrollBy({0, viewport()->sizeExcludingScrollbars().height - kPageScrollOverlap});
}

void EditorWorkspace::scrollPageUp() {
  if (!canRun(WorkspaceCommand::scrollPageUp) || !viewport()) return;
  // The same distance as scrolling down with the sign turned: 40 - 800 gives -760.
  viewport()->scrollBy({0, kPageScrollOverlap - viewport()->sizeExcludingScrollbars().height});
}

// The viewport refuses a page outside the document with a warning.
void EditorWorkspace::jumpToPage(int pageIndex) {
  // Has no check of its own: goToDestination makes sure that the command may run and that there is
  // a viewport. Page indexes start at 0.
  goToDestination(Destination{.page = pageIndex, .offset = {0, 0}, .zoom = 1, .fit = true});
}

void EditorWorkspace::jumpToFirstPage() {
  if (canRun(WorkspaceCommand::jumpToFirstPage)) jumpToPage(0);
}

void EditorWorkspace::jumpToLastPage() {
  // The size is made an int before 1 is taken off, since an unsigned 0 would wrap round. Ten pages
  // give index 9; no pages give -1, which the viewport refuses.
  if (canRun(WorkspaceCommand::jumpToLastPage)) jumpToPage(static_cast<int>(editor_->document().pages().size()) - 1);
}

void EditorWorkspace::jumpToPrevPage() {
  // On the first page this asks for page -1 and relies on the viewport refusing it.
  if (canRun(WorkspaceCommand::jumpToPrevPage) && viewport()) jumpToPage(viewport()->mostVisiblePage() - 1);
}

void EditorWorkspace::jumpToNextPage() {
  // On the last of ten pages this asks for index 10, which is refused in the same way.
  if (canRun(WorkspaceCommand::jumpToNextPage) && viewport()) jumpToPage(viewport()->mostVisiblePage() + 1);
}

void EditorWorkspace::goToDestination(const std::optional<Destination>& destination) {
  if (canRun(WorkspaceCommand::goToDestination) && viewport()) viewport()->goToDestination(destination);
}

const std::map<std::string, ElementTypePtr, std::less<>>& EditorWorkspace::elementTypes() {
  // Built on first use, with an empty map meaning not built yet. Callers get a reference to the
  // member, so it is valid only as long as this workspace.
  if (elementTypes_.empty()) {
    // The eraser is a single kind and is wrapped in a vector because the lists in the braces must
    // share one type. Should two kinds have the same type name, the later one replaces the
    // earlier.
    for (const auto& kinds :
         {AnnotationTypes::supported(), ContentTypes::all(), std::vector{AnnotationTypes::eraser()}})
      for (const ElementTypePtr& kind : kinds) elementTypes_[kind->intent->typeName()] = kind;
  }
  return elementTypes_;
}

namespace {

// Only the markups and the note apply to a selection; other tools ignore it.
void applyToSelection(Editor& editor, const Intent& intent, const TextSelectionDetails& details) {
  using Apply = ui::Future<void> (Editor::*)(TextSelectionDetails);
  // Made once and shared by all tabs. The keys are views, so the type names must outlive the map.
  static const std::map<std::string_view, Apply, std::less<>> applies{
      {AnnotateHighlightIntent::kTypeName, &Editor::highlight},
      {AnnotateUnderlineIntent::kTypeName, &Editor::underline},
      {AnnotateStrikeoutIntent::kTypeName, &Editor::strikeout},
      {AnnotateNoteIntent::kTypeName, &Editor::addNote},
  };
  auto found = applies.find(intent.typeName());
  // The details are passed by value, so the markup has its own copy if it finishes after this
  // call.
  if (found != applies.end()) ui::unawaited((editor.*found->second)(details), "selection markup");
}

}  // namespace

void EditorWorkspace::toggleModeWithIntent(const Intent& intent) {
  if (!canRun(WorkspaceCommand::toggleModeWithIntent)) return;
  Editor& editor = *editor_;
  // An intent that is neither an annotation nor a content edit works on the mode the editor is in
  // already.
  Mode* target = &editor.mode();
  if (const auto* annotate = dynamic_cast<const AnnotateIntent*>(&intent)) {
    if (annotate->selectionDetails) {
      // A menu's markup of the selected text: no tool is chosen, the mode stays.
      applyToSelection(editor, intent, *annotate->selectionDetails);
      return;
    }
    target = &editor.annotationMode();
    editor.setMode(*target);
  } else if (dynamic_cast<const EditContentIntent*>(&intent)) {
    target = &editor.contentMode();
    editor.setMode(*target);
  }
  const auto& types = elementTypes();
  auto found = types.find(intent.typeName());
  // A command without an element kind gives null, which clears the active tool of the target mode.
  ElementTypePtr type = found != types.end() ? found->second : nullptr;
  // The same tool again switches it off. Leaving a tool mode reaches the
  // target a moment later; the tool is set on the target so that it is the
  // active one there.
  if (type == editor.mode().activeType()) type = nullptr;
  target->setActiveType(std::move(type));
}

void EditorWorkspace::addOutlineItemWithCurrentSelection() {
  if (canRun(WorkspaceCommand::addOutlineItemWithCurrentSelection)) sidebar_->addOutlineItemWithCurrentSelection();
}

void EditorWorkspace::toggleOrganizer() {
  if (!canRun(WorkspaceCommand::toggleOrganizer)) return;
  // Runs in both directions, so coming back from the organizer also starts without a tool mode.
  editor_->resetMode();
  editingPages_.setValue(!editingPages_.value());
}

bool EditorWorkspace::activeArena() {
  // Unlike toggleOrganizer this needs no opened document and leaves the tool mode alone; calling
  // it with the arena already showing changes nothing.
  editingPages_.setValue(false);
  return false;
}

}  // namespace folivra
