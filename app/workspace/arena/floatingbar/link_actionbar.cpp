/*
 * Shows the bar of a selected link: a button that opens the location dialog, then copy and delete.
 * The same widget is also built off screen to be measured, and didChangeDependencies tells the two
 * apart before the first build. Only the shown copy listens to the editor's selection counter,
 * which rebuilds it, and only that copy may open the dialog by itself. The editor is reached
 * through the link, so the link's store is checked before each such use.
 */
#include "workspace/arena/floatingbar/link_actionbar.h"

#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "controls/measure.h"
#include "pdf/src/editor.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/key.h"
#include "ui/widgets/state_coroutine.h"
#include "workspace/arena/floatingbar/floatingbar_dialog_button.h"
#include "workspace/arena/floatingbar/location_editing_dialog.h"

namespace folivra {

LinkActionbar::LinkActionbar(std::shared_ptr<AnnotationLink> link)
    : Floatingbar(ui::ValueKey(link->id())), link(std::move(link)) {}

std::unique_ptr<ui::StateBase> LinkActionbar::createState() const { return std::make_unique<LinkActionbarState>(); }

void LinkActionbarState::didChangeDependencies() {
  State::didChangeDependencies();
  // This method can run again whenever something the context depends on changes. Without the flag
  // a second run would add another listener and could set openAtOnce_ again.
  if (dependenciesSeen_) return;
  dependenciesSeen_ = true;
  // The copy measured off screen must neither follow the editor nor open a popup.
  measuring_ = isMeasuring(context());
  // Returning here leaves listening_ false, so dispose has no listener to remove.
  if (measuring_ || !widget().link->storeAlive()) return;
  selectionListener_ = widget().link->editor().selectionCounter().addListener([this] {
    if (mounted()) setState();
  });
  listening_ = true;
  openAtOnce_ = widget().link->isEditing();
}

void LinkActionbarState::dispose() {
  // The store may have gone since the listener was added, and then there is no editor to remove it
  // from.
  if (listening_ && widget().link->storeAlive()) {
    widget().link->editor().selectionCounter().removeListener(selectionListener_);
  }
  State::dispose();
}

ui::WidgetRef LinkActionbarState::build(ui::BuildContext& context) {
  std::shared_ptr<AnnotationLink> link = widget().link;
  std::weak_ptr<AnnotationLink> weak = link;
  const bool openAtOnce = openAtOnce_;
  // A later build, such as one after a selection change, passes false.
  openAtOnce_ = false;
  // The bar's own build context goes to the dialog button, which takes from it the rectangle that
  // captures presses while the popup is open.
  return ui::Center({.child = ui::Row({
                         .mainAxisSize = ui::MainAxisSize::min,
                         .children =
                             {
                                 FloatingbarDialogButton({
                                     .key = ui::ValueKey(std::string(LinkActionbar::kPopupName)),
                                     .popupName = LinkActionbar::kPopupName,
                                     .icon = "hyperlink-3",
                                     .content = [link](ui::BuildContext&) -> ui::WidgetRef {
                                       // The popup's content holds the link itself, unlike the
                                       // weak pointers of the two buttons below, because the
                                       // dialog still writes to the link when it closes.
                                       return LocationEditingDialog(link);
                                     },
                                     .tooltip = std::string("Change Location"),
                                     .openAtOnce = openAtOnce,
                                     .bar = &context,
                                 }),
                                 // Copies the link like the other bars copy their annotation.
                                 MyIconButton({
                                     .key = ui::ValueKey("FLTB.Link.Copy"),
                                     .icon = SVGIcon({.name = "duplicate", .size = 16}),
                                     .onPressed =
                                         [weak] {
                                           if (auto shown = weak.lock(); shown && shown->storeAlive()) {
                                             // The copy goes through the editor and names no link,
                                             // so this needs a live store, while the delete button
                                             // asks whether the link itself is deleted.
                                             ui::unawaited(shown->editor().copy(), "FLTB.Link.Copy");
                                           }
                                         },
                                     .debugLabel = "FLTB.Link.Copy",
                                 }),
                                 MyIconButton({
                                     .key = ui::ValueKey("FLTB.Link.Delete"),
                                     .icon = SVGIcon({.name = "bin-1", .size = 16}),
                                     .onPressed =
                                         [weak] {
                                           if (auto shown = weak.lock(); shown && !shown->deleted()) {
                                             ui::unawaited(shown->deleteElement(), "FLTB.Link.Delete");
                                           }
                                         },
                                     .tooltip = std::string("Remove"),
                                 }),
                             },
                     })});
}

}  // namespace folivra
