/*
 * Builds the row of buttons for a selected annotation and keeps it in step with that annotation's
 * attributes. The state listens to the attribute set, so a change made by a button comes back as a
 * notification and rebuilds the row from the current values. The thickness slider and the palette
 * read their starting values when the popup content is built, not when the button is. The free
 * functions at the end make the parts that the note panel shows too; they keep no state and leave
 * listening to the caller.
 */
#include "workspace/arena/floatingbar/annotation_floatingbar.h"

#include <algorithm>

#include "base/src/light_button.h"
#include "base/src/svg_icon.h"
#include "base/src/text_util.h"
#include "controls/buttons.h"
#include "controls/color_palette.h"
#include "controls/ending_switch.h"
#include "controls/point_size_slider.h"
#include "l10n/app_localizations.h"
#include "pdf/src/editor.h"
#include "ui/material/localizations.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/key.h"
#include "ui/widgets/navigator.h"
#include "workspace/arena/floatingbar/floatingbar_dialog_button.h"

namespace folivra {

namespace {

// The locale goes along because capitals depend on the language: Turkish, for one, has a dotted
// capital I.
std::string padTitle(ui::BuildContext& context, std::string_view title) {
  return upperCase(title, ui::Localizations::localeOf(context).toString());
}

bool exposes(const Annotation& annotation, Attribute attribute) {
  const std::vector<Attribute> shown = annotation.attributes().inspectable();
  return std::find(shown.begin(), shown.end(), attribute) != shown.end();
}

class AnnotationFloatingbarState : public ui::State<AnnotationFloatingbar> {
 public:
  void initState() override { listen(); }
  void didUpdateWidget(const AnnotationFloatingbar& old) override {
    State::didUpdateWidget(old);
    // The widget is keyed by the annotation's id, so another object with the same id keeps this
    // state and arrives here. The listener has to move with it, or the bar would go on following
    // the old object.
    if (old.annotation != widget().annotation) {
      unlisten();
      listen();
    }
  }
  void dispose() override {
    unlisten();
    State::dispose();
  }

  ui::WidgetRef build(ui::BuildContext& context) override {
    const std::shared_ptr<Annotation>& annotation = widget().annotation;
    ui::Widgets row = annotationBarColorButtons(annotation, context, "ann_floatingbar_color");
    if (exposes(*annotation, Attribute::thickness)) row.push_back(thicknessButton(context));
    if (exposes(*annotation, Attribute::ending)) row.push_back(endingButton(context));
    for (ui::WidgetRef& button : annotationBarCopyAndDelete(annotation)) row.push_back(std::move(button));
    return ui::Center({.child = ui::Row({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(row)})});
  }

 private:
  // Every attribute change rebuilds the bar, so the checked dot follows.
  void listen() {
    // Held apart from widget().annotation, which is already the new object when didUpdateWidget
    // runs: removeListener has to reach the set that addListener was called on. The shared_ptr
    // also keeps that object alive until unlisten.
    listened_ = widget().annotation;
    listener_ = listened_->attributes().addListener([this] {
      if (mounted()) setState();
    });
  }
  void unlisten() {
    if (listened_) listened_->attributes().removeListener(listener_);
    listened_.reset();
  }

  // The closures hold the annotation by shared_ptr, so the slider can write to it even after the
  // bar has turned to another object. An annotation with no thickness starts the slider at 1, and
  // letting go of the slider closes the popup.
  ui::WidgetRef thicknessButton(ui::BuildContext& context) {
    std::shared_ptr<Annotation> annotation = widget().annotation;
    std::string title = padTitle(context, AppLocalizations::of(context).thickness());
    return FloatingbarDialogButton({
        .key = ui::ValueKey("ann_floatingbar_thickness"),
        .popupName = "ann_floatingbar_thickness",
        .icon = "ic-line-weight-24px",
        .content = [annotation, title](ui::BuildContext& popup) -> ui::WidgetRef {
          const ui::BuildContext* at = &popup;
          return Sliderpad({
              .title = title,
              .width = AnnotationFloatingbar::kPadWidth,
              .value = annotation->attributes().thickness().value_or(1),
              // One update and one undo step for every value the slider passes.
              .onChanged = [annotation](double value) { annotation->attributes().setThickness(value); },
              .onChangeEnd = [at](double) { ui::Navigator::pop(*at); },
          });
        },
        .bar = &context,
    });
  }

  ui::WidgetRef endingButton(ui::BuildContext& context) {
    std::shared_ptr<Annotation> annotation = widget().annotation;
    std::string title = padTitle(context, AppLocalizations::of(context).ending());
    return FloatingbarDialogButton({
        .key = ui::ValueKey("ann_floatingbar_ending"),
        .popupName = "ann_floatingbar_ending",
        .icon = "arrow-1",
        .content = [annotation, title](ui::BuildContext&) -> ui::WidgetRef {
          // The pad gets a bare pointer into the annotation; the shared_ptr captured by this
          // closure is what holds the attribute set behind it.
          return EndingPad(
              {.title = title, .width = AnnotationFloatingbar::kPadWidth, .attributes = &annotation->attributes()});
        },
        .bar = &context,
    });
  }

  std::shared_ptr<Annotation> listened_;
  ui::ListenerId listener_{};
};

}  // namespace

// The annotation must not be null, as its id is read for the key. The base is initialised before
// the member, so the id is taken before the parameter is moved from.
AnnotationFloatingbar::AnnotationFloatingbar(std::shared_ptr<Annotation> annotation)
    : Floatingbar(ui::ValueKey(annotation->id())), annotation(std::move(annotation)) {}

std::unique_ptr<ui::StateBase> AnnotationFloatingbar::createState() const {
  return std::make_unique<AnnotationFloatingbarState>();
}

// Returns the gaps, dots and palette button only. Callers append copy and delete themselves,
// because AnnotationFloatingbar puts its thickness and ending buttons in between. The address of
// `bar` is passed on to the dialog button, so it has to be a context that lasts, not a temporary.
ui::Widgets annotationBarColorButtons(const std::shared_ptr<Annotation>& annotation, const ui::BuildContext& bar,
                                      const char* popupName) {
  // The comparison below takes in all 32 bits, alpha included: 0xFFFF5252 checks the red dot,
  // 0x80FF5252 checks none. An annotation without a colour checks none either.
  const std::optional<std::uint32_t> current = annotation->attributes().color();
  ui::Widgets row{ui::SizedBox({.width = 4})};
  for (std::uint32_t color : AnnotationFloatingbar::kDotColors) {
    row.push_back(LightButton({
        .key = ui::ValueKey(std::string("dot-") + std::to_string(color)),
        .size = 16,
        .color = ui::Color(color),
        .selected = current && *current == color,
        .onPressed = [annotation, color] { annotation->attributes().setColor(color); },
    }));
  }
  row.push_back(ui::SizedBox({.width = 8}));
  row.push_back(FloatingbarDialogButton({
      .key = ui::ValueKey(std::string(popupName)),
      .popupName = popupName,
      .icon = "fill-color",
      .content = [annotation](ui::BuildContext& popup) -> ui::WidgetRef {
        const ui::BuildContext* at = &popup;
        return UIColorPalette({
            .selectedColor = annotation->attributes().color().value_or(0),
            .onChanged = [annotation, at](std::uint32_t color) {
              // The palette is closed before the colour is set, since setColor notifies the
              // attribute listeners and so can rebuild the bar.
              ui::Navigator::pop(*at);
              annotation->attributes().setColor(color);
            },
        });
      },
      .bar = &bar,
  }));
  return row;
}

ui::Widgets annotationBarCopyAndDelete(const std::shared_ptr<Annotation>& annotation) {
  // The buttons hold the annotation weakly, so a bar still on screen does not keep it alive; a
  // press after it has gone does nothing.
  std::weak_ptr<Annotation> weak = annotation;
  return {
      MyIconButton({
          .key = ui::ValueKey("FLTB.Ann.Copy"),
          .icon = SVGIcon({.name = "duplicate", .size = 16}),
          .onPressed =
              [weak] {
                // The editor is reached through the annotation, so the store has to be alive
                // before editor() is called.
                if (auto shown = weak.lock(); shown && shown->storeAlive()) {
                  ui::unawaited(shown->editor().copy(), "FLTB.Ann.Copy");
                }
              },
          .debugLabel = "FLTB.Ann.Copy",
      }),
      MyIconButton({
          .key = ui::ValueKey("FLTB.Ann.Delete"),
          .icon = SVGIcon({.name = "bin-1", .size = 16}),
          .onPressed =
              [weak] {
                // A second press once the annotation counts as deleted starts no second deletion.
                if (auto shown = weak.lock(); shown && !shown->deleted()) {
                  ui::unawaited(shown->deleteElement(), "FLTB.Ann.Delete");
                }
              },
          .debugLabel = "FLTB.Ann.Delete",
      }),
  };
}

}  // namespace folivra
