/*
 * Shows a panel for editing a note's comment and decides when the typed text goes back into the
 * note. The state attaches to one note object at a time: attach loads the field and lends the note
 * callbacks to the pending text, detach takes them back, writes the text and empties the field.
 * Every write goes through submit, which does nothing unless commentChanged finds a difference, so
 * the several triggers may follow one another without repeating a finished write. A panel built
 * for measuring never attaches.
 */
#include "workspace/arena/floatingbar/annotation_note_floatingbar.h"

#include <algorithm>

#include "base/src/datetime.h"
#include "controls/measure.h"
#include "pdf/src/annotation/annotation_note.h"
#include "pdf/src/editor.h"
#include "theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/key.h"
#include "ui/widgets/text.h"
#include "ui/widgets/text_field.h"
#include "workspace/arena/floatingbar/annotation_floatingbar.h"

namespace folivra {

// The note must not be null. Its id is read for the base's key before the member initialiser moves
// the pointer away.
AnnotationNoteFloatingbar::AnnotationNoteFloatingbar(std::shared_ptr<Annotation> note)
    : Floatingbar(ui::ValueKey(note->id())), note(std::move(note)) {}

std::unique_ptr<ui::StateBase> AnnotationNoteFloatingbar::createState() const {
  return std::make_unique<AnnotationNoteFloatingbarState>();
}

ui::Rect AnnotationNoteFloatingbar::placePanel(const FloatingbarPlacement& placement, double width) {
  // The panel is moved away rather than removed, so its state, with any half-typed comment,
  // survives while the note is scrolled out.
  if (!placement.elementVisible) return ui::Rect::fromOffsetSize(kOutOfView, {width, kPanelHeight});
  const ui::Rect& note = placement.element;
  const double gap = placement.handlePadding + kGap;
  const ui::Rect& view = placement.view;
  const double roomLeft = note.left - view.left;
  const double roomRight = view.right - note.right;
  double left = 0;
  // With a width of 320 a side needs 384. In a view from 0 to 1000 a note from 700 to 724 has 700
  // on its left and 276 on its right; with a handle padding of 4 the gap is 20, so left is 700 -
  // 20 - 320 = 360. In a view from 0 to 700 a note from 340 to 360 has 340 on both sides, so the
  // panel is centred over it at 190.
  if (std::max(roomLeft, roomRight) < kSideRoomFactor * width) {
    left = note.center().dx - width / 2;
  } else if (roomLeft <= roomRight) {
    left = note.right + gap;
  } else {
    left = note.left - gap - width;
  }
  // The bottom bound wins in a view too low for both margins.
  double top = std::max(note.center().dy - kPanelHeight / 2, view.top + kTopMargin);
  // For a note centred at 100 in a view from 0 to 800, -80 is raised to 48 and stays there, as the
  // bottom bound is 432. In a view only 400 high that bound is 32, and it overrides the top
  // margin.
  top = std::min(top, view.bottom - kPanelHeight - kBottomMargin);
  return ui::Rect::fromLTWH(left, top, width, kPanelHeight);
}

void AnnotationNoteFloatingbarState::didChangeDependencies() {
  State::didChangeDependencies();
  // This can run again whenever a dependency changes; attaching a second time would overwrite what
  // has been typed. The measuring flag is decided once and then stays.
  if (attached_ || measuring_) return;
  if (isMeasuring(context())) {
    measuring_ = true;
    return;
  }
  attach(*widget().note);
  attached_ = true;
}

void AnnotationNoteFloatingbarState::didUpdateWidget(const AnnotationNoteFloatingbar& old) {
  State::didUpdateWidget(old);
  const auto& previous = old.note;
  // The same note reloaded under its id: the text typed so far goes into
  // the old object, and the field starts from the new one.
  if (attached_ && previous != widget().note) {
    // Detach has to come first: it writes the typed text into the old object, and attach then
    // replaces the field's text.
    detach(*previous);
    attach(*widget().note);
  }
}

void AnnotationNoteFloatingbarState::dispose() {
  if (attached_) detach(*widget().note);
  // Cleared because detach has emptied the field: a focus loss reported after this would otherwise
  // submit the empty text and wipe the comment.
  attached_ = false;
  State::dispose();
}

// The lent callbacks write the pending text and tell whether there is any. They hold the note by
// reference, so detach must take them back while the note still exists. Autofocus is decided after
// the text is set, so a note that already has a comment leaves the focus where it is.
void AnnotationNoteFloatingbarState::attach(Annotation& note) {
  comment_->setText(note.contents().value_or(""));
  autofocus_ = comment_->text().empty();
  if (auto* lending = dynamic_cast<AnnotationNote*>(&note))
    lending->heldComment().lend(
        this, [this, &note] { return submit(note); }, [this, &note] { return commentChanged(note); });
}

void AnnotationNoteFloatingbarState::detach(Annotation& note) {
  // Taken back before the field is cleared, as the callbacks read the field and would see the
  // empty text as a change.
  if (auto* lending = dynamic_cast<AnnotationNote*>(&note)) lending->heldComment().takeBack(this);
  ui::unawaited(submit(note), "AnnotationNoteFloatingbar.submit");
  comment_->clear();
}

// An absent comment and an empty one count as equal. Erasing the text of a note that had some is a
// change, so the empty text is written.
bool AnnotationNoteFloatingbarState::commentChanged(const Annotation& note) const {
  // A note without a comment left empty keeps having none: only looking
  // at it must not change the document.
  return !note.deleted() && comment_->text() != note.contents().value_or("");
}

ui::Future<void> AnnotationNoteFloatingbarState::submit(Annotation& note) {
  if (!commentChanged(note)) return ui::Future<void>::fromValue();
  return note.setContents(comment_->text());
}

ui::KeyEventResult AnnotationNoteFloatingbarState::onKey(const ui::KeyEvent& event) {
  if (event.type != ui::KeyEventType::down || event.logicalKey != ui::LogicalKeyboardKey::escape) {
    return ui::KeyEventResult::ignored;
  }
  // A copy of the pointer keeps the note alive through this method, since clearing the selection
  // can take the panel down. The text is submitted before that.
  std::shared_ptr<Annotation> note = widget().note;
  ui::unawaited(submit(*note), "AnnotationNoteFloatingbar.submit");
  if (note->storeAlive()) ui::unawaited(note->editor().select(nullptr), "AnnotationNoteFloatingbar.escape");
  return ui::KeyEventResult::handled;
}

// The fixed rows take 8 + 8 + 42 = 58 of the 360, which leaves 302 for the toolbar and the field.
// The field's 220 leaves the toolbar up to 82.
ui::WidgetRef AnnotationNoteFloatingbarState::build(ui::BuildContext& context) {
  return ui::SizedBox({
      .width = AnnotationNoteFloatingbar::kWidth,
      .height = AnnotationNoteFloatingbar::kPanelHeight,
      .child = ui::Column({
          .children = {ui::SizedBox({.height = 8}), toolbar(context), ui::SizedBox({.height = 8}),
                       ui::Expanded({.child = commentField(context)}), footer(context)},
      }),
  });
}

ui::WidgetRef AnnotationNoteFloatingbarState::toolbar(ui::BuildContext& context) {
  const std::shared_ptr<Annotation>& note = widget().note;
  ui::Widgets row = annotationBarColorButtons(note, context, "annotation_note_floatingbar_color");
  for (ui::WidgetRef& button : annotationBarCopyAndDelete(note)) row.push_back(std::move(button));
  return ui::Center({.child = ui::Row({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(row)})});
}

ui::WidgetRef AnnotationNoteFloatingbarState::commentField(ui::BuildContext&) {
  return ui::Padding({
      .padding = ui::EdgeInsets::symmetric(16, 0),
      .child = ui::Align({
          .alignment = ui::Alignment::topCenter(),
          .child = ui::Container({
              .decoration = ui::BoxDecoration{.color = ui::Color(0xFFF5F5F5), .borderRadius = ui::BorderRadius::circular(6)},
              .height = AnnotationNoteFloatingbar::kFieldHeight,
              .child = ui::FocusScope({
                  .onKeyEvent = [this](ui::FocusNode&, const ui::KeyEvent& event) { return onKey(event); },
                  .onFocusChange =
                      [this](bool hasFocus) {
                        // attached_ keeps out a panel that is only measured and one that is
                        // already disposed, whose fields do not hold the note's text.
                        if (!hasFocus && attached_)
                          ui::unawaited(submit(*widget().note), "AnnotationNoteFloatingbar.submit");
                      },
                  .child = ui::TextField({
                      .key = ui::ValueKey("NoteComment"),
                      .controller = comment_,
                      .focusNode = &commentFocus_,
                      .style = {.color = ui::Color(0xDD000000), .fontSize = 13},
                      .border = false,
                      .maxLines = 1000,
                      .autofocus = autofocus_ && !measuring_,
                  }),
              }),
          }),
      }),
  });
}

// The author takes the remaining width on one line, which keeps the date at the right edge. A note
// without a date gets an empty text there.
ui::WidgetRef AnnotationNoteFloatingbarState::footer(ui::BuildContext& context) {
  const Annotation& note = *widget().note;
  const std::optional<LocalDateTime> date = note.dateTime();
  const ui::TextStyle style{.color = ThemeEx::of(context).secondaryTextColor, .fontSize = 12};
  return ui::SizedBox({
      .height = AnnotationNoteFloatingbar::kFooterHeight,
      .child = ui::Padding({
          .padding = ui::EdgeInsets::symmetric(16, 0),
          .child = ui::Row({
              .children = {ui::Expanded({.child = ui::Text(note.author(), {.style = style, .maxLines = 1})}),
                           ui::Text(date ? dateString(*date) : std::string(), {.style = style})},
          }),
      }),
  });
}

}  // namespace folivra
