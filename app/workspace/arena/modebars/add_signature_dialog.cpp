/*
 * Lets the user draw a signature by hand and stores it as a sample. Pointer events on the pad
 * append points to strokes_, and each change rebuilds the state so that the painter shows the
 * strokes with the current colour and thickness. Two popup menus change that pen, and it applies
 * to the whole drawing rather than to single strokes. Done hands strokes, colour and thickness to
 * the sample manager and closes the dialog, while Cancel and Escape close it without storing
 * anything. Nothing reaches the manager before Done, so the drawing lives only in the dialog's
 * state.
 */
#include "workspace/arena/modebars/add_signature_dialog.h"

#include "base/src/text_util.h"
#include "controls/buttons.h"
#include "controls/color_palette.h"
#include "controls/dialog.h"
#include "controls/point_size_slider.h"
#include "controls/popup_menu.h"
#include "l10n/app_localizations.h"
#include "pdf/src/annotation/signature_painter.h"
#include "pdf/src/annotation/signature_sample.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/builders.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/key.h"
#include "workspace/arena/add_signature_hook.h"

namespace folivra {

namespace {

constexpr double kToolButtonWidth = 40;
constexpr double kToolButtonHeight = 32;
constexpr double kMenuElevation = 10;

MyPopupMenuOptions menuOptions() {
  return {.elevation = kMenuElevation, .positionAlignment = MyPopupMenuPositionAlignment::rightCenter};
}

// The only entry of a tool's menu: not a choice itself, its control is.
MyPopupMenuEntries menuHolding(ui::WidgetRef control) {
  // The item is disabled, so a press inside the control is not taken as choosing the entry.
  // Closing the menu is therefore left to the callbacks that the control itself is given.
  return {std::make_shared<MyPopupMenuItem>(MyPopupMenuItem::Args{.child = std::move(control), .enabled = false})};
}

}  // namespace

std::unique_ptr<ui::StateBase> AddSignatureDialog::createState() const {
  return std::make_unique<AddSignatureDialogState>();
}

// The field is written before the mounted check, so the value is kept even when there is no longer
// a tree to rebuild. The empty setState only asks for a rebuild, which passes the new colour to
// the painter and so recolours the strokes already drawn.
void AddSignatureDialogState::setColor(ui::Color color) {
  color_ = color;
  if (mounted()) setState([] {});
}

void AddSignatureDialogState::setThickness(double thickness) {
  thickness_ = thickness;
  if (mounted()) setState([] {});
}

// Drops the strokes only; the chosen colour and thickness stay for the next attempt.
void AddSignatureDialogState::reset() {
  strokes_.clear();
  if (mounted()) setState([] {});
}

void AddSignatureDialogState::submit() {
  if (!strokes_.empty()) {
    // The add is started but not awaited, so the dialog closes without waiting for the sample to
    // be stored. The sample gets one colour and one thickness for all its strokes, as they stand
    // at this moment.
    ui::unawaited(SignatureSampleManager::instance().add(
                      std::make_shared<SignatureSample>(color_, thickness_, PathList::fromRawPoints(strokes_))),
                  "AddSignatureDialog.add");
  }
  if (mounted()) dialogCloser(context())({});
}

// The palette is built under a Builder because the closer has to come from a context inside the
// popup. One taken from the state's own context is what submit() uses to close the whole dialog.
void AddSignatureDialogState::showColorMenu(ui::BuildContext& anchor) {
  ui::unawaited(MyPopupMenu::showRaw(anchor,
                                     menuHolding(ui::Builder({.builder = [this](ui::BuildContext& inside) {
                                       auto close = dialogCloser(inside);
                                       return UIColorPalette({
                                           .selectedColor = color_.value,
                                           .onChanged =
                                               [this, close](std::uint32_t picked) {
                                                 // One pick is enough: the menu closes first, then
                                                 // the pad is repainted with the picked colour.
                                                 close({});
                                                 setColor(ui::Color(picked));
                                               },
                                       });
                                     }})),
                                     "add_signature", menuOptions()),
                "AddSignatureDialog.color");
}

// Unlike the colour menu, this one stays open while the value changes. Each slider step goes
// through setThickness(), so the pad shows the new width during the drag, and the menu closes when
// the drag ends.
void AddSignatureDialogState::showThicknessMenu(ui::BuildContext& anchor) {
  const AppLocalizations& texts = AppLocalizations::of(anchor);
  // The title is worked out here and captured by value, since the builder runs later and should
  // not depend on the anchor's localizations.
  const std::string title = upperCase(texts.thickness(), texts.localeName());
  ui::unawaited(MyPopupMenu::showRaw(anchor,
                                     menuHolding(ui::Builder({.builder = [this, title](ui::BuildContext& inside) {
                                       auto close = dialogCloser(inside);
                                       return Sliderpad({
                                           .title = title,
                                           .width = 220,
                                           .value = thickness_,
                                           .onChanged = [this](double value) { setThickness(value); },
                                           .onChangeEnd = [close](double) { close({}); },
                                       });
                                     }})),
                                     "add_signature", menuOptions()),
                "AddSignatureDialog.thickness");
}

// The listener uses raw pointer events and the pad's local coordinates, the same ones the painter
// draws in, so a stroke appears exactly under the pen. Opaque hit testing lets a press on the
// still empty pad start a stroke.
ui::WidgetRef AddSignatureDialogState::pad(ui::BuildContext& context) {
  const ui::ThemeData& theme = ui::Theme::of(context);
  const ThemeEx& ex = ThemeEx::of(context);
  return ui::Container({
      .decoration = ui::BoxDecoration{.color = theme.colorScheme.surface,
                                      .border = ui::Border::all({.color = ex.panelDividerColor, .width = 1}),
                                      .borderRadius = ui::BorderRadius::circular(4)},
      .child = ui::ClipRRect({
          .borderRadius = ui::BorderRadius::circular(4),
          .child = ui::Listener({
              .key = ui::ValueKey("SigningPad"),
              // A stroke starts where the pen goes down, not at its first move.
              .onPointerDown =
                  [this](const ui::PointerEvent& event) {
                    strokes_.push_back({event.localPosition});
                    if (mounted()) setState([] {});
                  },
              .onPointerMove =
                  [this](const ui::PointerEvent& event) {
                    // The list can be empty in the middle of a press, for example after reset().
                    // Without this check back() would be called on an empty vector; the moves are
                    // ignored until the next press starts a stroke.
                    if (strokes_.empty()) return;
                    strokes_.back().push_back(event.localPosition);
                    if (mounted()) setState([] {});
                  },
              // A press that never moved draws nothing: its lone point is
              // dropped, so a click stores no invisible stroke.
              .onPointerUp =
                  [this](const ui::PointerEvent&) {
                    if (!strokes_.empty() && strokes_.back().size() == 1) strokes_.back().clear();
                  },
              .behavior = ui::HitTestBehavior::opaque,
              .child = ui::LayoutBuilder({.builder = [this](ui::BuildContext&, const ui::BoxConstraints& c) {
                // Painted as drawn: the strokes' box is the pad's own.
                const ui::Size size = c.biggest();
                return ui::CustomPaint({
                    .painter = std::make_shared<SignaturePainter>(color_, thickness_, size, strokes_),
                    .size = size,
                });
              }}),
          }),
      }),
  });
}

ui::WidgetRef AddSignatureDialogState::toolButtons(ui::BuildContext& context) {
  const AppLocalizations& texts = AppLocalizations::of(context);
  // Wraps each button in a Builder so that the press gets the button's own context. The menus are
  // anchored to that context and so open at the button that was pressed, not at the dialog as a
  // whole.
  auto tool = [](std::string key, std::string icon, std::string tooltip, std::function<void(ui::BuildContext&)> press) {
    return ui::Builder({.builder = [key, icon, tooltip, press](ui::BuildContext& anchor) -> ui::WidgetRef {
      return MyButton({
          .key = ui::ValueKey(key),
          .onPressed = [press, &anchor] { press(anchor); },
          .height = kToolButtonHeight,
          .width = kToolButtonWidth,
          .icon = icon,
          .tooltip = tooltip,
      });
    }});
  };
  return ui::Row({
      .children = {
          tool("SignatureColorButton", "fill-color", "Color", [this](ui::BuildContext& at) { showColorMenu(at); }),
          tool("SignatureThicknessButton", "ic-line-weight-24px", "Thickness",
               [this](ui::BuildContext& at) { showThicknessMenu(at); }),
          tool("SignatureResetButton", "synchronize-arrow", std::string(texts.reset()),
               [this](ui::BuildContext&) { reset(); }),
          ui::Spacer(),
          MyButton({
              .onPressed = [this] {
                if (mounted()) dialogCloser(this->context())({});
              },
              .debugLabel = std::string("add_signature_cancel"),
              .height = 62,
              .width = 100,
              .icon = std::string("close"),
              .label = upperCase(texts.cancel(), texts.localeName()),
          }),
          MyButton({
              .onPressed = [this] { submit(); },
              .active = true,
              .debugLabel = std::string("add_signature_submit"),
              .height = 62,
              .width = 100,
              .icon = std::string("check-1"),
              .label = upperCase(texts.done(), texts.localeName()),
          }),
      },
  });
}

ui::WidgetRef AddSignatureDialogState::build(ui::BuildContext& context) {
  return ui::Padding({
      .padding = ui::EdgeInsets::all(16),
      .child = ui::Column({
          .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
          .children = {ui::SizedBox({.height = 8}), ui::Expanded({.child = pad(context)}), ui::SizedBox({.height = 16}),
                       toolButtons(context)},
      }),
  });
}

// Completes when the dialog has closed. The dialog's result is dropped, so a caller cannot tell
// Done from Cancel here. The dialog keeps a plain pointer to the editor, which must therefore
// outlive it.
ui::Future<void> showAddSignatureDialog(ui::BuildContext& context, Editor& editor) {
  // A stray click outside must not lose the drawing; Escape is a deliberate Cancel.
  co_await showMyDialog<bool>(std::make_shared<AddSignatureDialog>(editor), context,
                              {.barrierDismissible = false, .escapeCloses = [] { return true; }});
}

}  // namespace folivra
