#pragma once

#include <memory>

#include "pdf/src/annotation/annotation.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/text_editing_controller.h"
#include "workspace/arena/floatingbar/floatingbar.h"

namespace folivra {

// The panel of a selected note: its colour, copy and delete, the comment
// field, and the note's author and date. The comment is written into the
// note when the field loses the focus, on Escape, when the panel turns to
// another note object and when it goes away; never while typing, and never
// into a note that was deleted.
class AnnotationNoteFloatingbar : public Floatingbar {
 public:
  static constexpr double kWidth = 320;
  static constexpr double kPanelHeight = 360;
  static constexpr double kFieldHeight = 220;
  static constexpr double kFooterHeight = 42;
  // The panel's top stays this far below the view's top at least.
  static constexpr double kTopMargin = 48;
  // The bottom stays this far above the view's bottom.
  static constexpr double kBottomMargin = 8;
  // Beside the note only when one side has this many panel widths of room.
  static constexpr double kSideRoomFactor = 1.2;

  explicit AnnotationNoteFloatingbar(std::shared_ptr<Annotation> note);
  std::unique_ptr<ui::StateBase> createState() const override;

  // Beside the note on its roomier side, or centred over it; vertically
  // centred on it within the view's margins; out of view while the
  // note is not in the visible part of the document.
  ui::Rect computeBounds(const FloatingbarPlacement& placement, double width) const override {
    return placePanel(placement, width);
  }
  static ui::Rect placePanel(const FloatingbarPlacement& placement, double width);
  ui::EdgeInsets padding() const override { return ui::EdgeInsets{}; }

  std::shared_ptr<Annotation> note;
};

class AnnotationNoteFloatingbarState : public ui::State<AnnotationNoteFloatingbar> {
 public:
  ui::TextEditingController& comment() { return *comment_; }
  ui::FocusNode& commentFocus() { return commentFocus_; }
  bool autofocus() const { return autofocus_; }

  void didChangeDependencies() override;
  void didUpdateWidget(const AnnotationNoteFloatingbar& old) override;
  void dispose() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  // Loads the note's comment into the field; the field takes the focus
  // when there is none.
  void attach(Annotation& note);
  // Writes the comment back and empties the field.
  void detach(Annotation& note);
  // Whether the field's text differs from the comment of a note not deleted.
  bool commentChanged(const Annotation& note) const;
  ui::Future<void> submit(Annotation& note);
  ui::KeyEventResult onKey(const ui::KeyEvent& event);
  ui::WidgetRef toolbar(ui::BuildContext& context);
  ui::WidgetRef commentField(ui::BuildContext& context);
  ui::WidgetRef footer(ui::BuildContext& context);

  std::shared_ptr<ui::TextEditingController> comment_ = std::make_shared<ui::TextEditingController>();
  ui::FocusNode commentFocus_;
  bool autofocus_ = false;
  // A panel built only to be measured touches no note.
  bool attached_ = false;
  bool measuring_ = false;
};

}  // namespace folivra
