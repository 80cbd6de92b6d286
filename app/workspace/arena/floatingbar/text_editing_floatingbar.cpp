/*
 * Builds a row of text controls for one TextStorage and writes what the user picks back into that
 * storage. The state keeps no copy of the font, size or alignment: build() reads them from the
 * target every time, and a notification from the target or the FaceManager leads to rebuild(). A
 * press therefore changes the target first, and the buttons catch up when the target reports.
 * Callbacks that may run late hold either the target itself or a weak reference to lifetime_,
 * which goes away with the state. Listening to the target starts in didChangeDependencies, once it
 * is known whether this copy is only being measured.
 */
#include "workspace/arena/floatingbar/text_editing_floatingbar.h"

#include <cstdint>

#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "controls/color_palette.h"
#include "controls/font_family_button.h"
#include "controls/font_size_menu_button.h"
#include "controls/measure.h"
#include "pdf/src/face_manager.h"
#include "trace/tracer.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/key.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/state_coroutine.h"
#include "workspace/arena/floatingbar/floatingbar_dialog_button.h"

namespace folivra {

namespace {

// The family's face with these traits; null when it has none.
FacePtr faceWithTraits(const FaceFamily& family, bool bold, bool italic) {
  // The pair has to be tested first: with bold and italic both wanted, the single bold test would
  // match and the italic would be lost.
  if (bold && italic) return family.boldItalic();
  if (bold) return family.bold();
  if (italic) return family.italic();
  return family.regular();
}

// Free texts read from a file may say left or right where the bar says
// start and end.
ui::TextAlign normalized(ui::TextAlign align) {
  // With this mapping a text stored as left lights the start button and is recorded as "start".
  // Values other than left and right pass through unchanged.
  if (align == ui::TextAlign::left) return ui::TextAlign::start;
  if (align == ui::TextAlign::right) return ui::TextAlign::end;
  return align;
}

}  // namespace

TextEditingFloatingbar::TextEditingFloatingbar(std::shared_ptr<TextStorage> target, std::function<void()> onDelete)
    : target(std::move(target)), onDelete(std::move(onDelete)) {}

std::unique_ptr<ui::StateBase> TextEditingFloatingbar::createState() const {
  return std::make_unique<TextEditingFloatingbarState>();
}

std::string TextEditingFloatingbar::alignmentName(ui::TextAlign align) {
  // Right becomes end before the switch and so gives "end". The default takes start and whatever
  // other value remains, so the result is one of the three names.
  switch (normalized(align)) {
    case ui::TextAlign::center: return "center";
    case ui::TextAlign::end: return "end";
    default: return "start";
  }
}

void TextEditingFloatingbarState::initState() {
  FaceManager& faces = FaceManager::instance();
  // Registered before the load is asked for, so that a report from the load cannot be missed. The
  // bar stays empty until the faces are loaded, and this rebuild is what fills it.
  facesListener_ = faces.addListener([this] { rebuild(); });
  ui::unawaited(faces.ensureLoaded(), "TextEditingFloatingbar.faces");
}

void TextEditingFloatingbarState::didChangeDependencies() {
  State::didChangeDependencies();
  // The framework may call this method again whenever a dependency changes. Without the flag a
  // second listener would be added and the id of the first overwritten, leaving it impossible to
  // remove.
  if (dependenciesSeen_) return;
  dependenciesSeen_ = true;
  // A copy built to be measured off screen follows nothing: the container
  // measures again when the selection or the faces change.
  measuring_ = isMeasuring(context());
  if (!measuring_) listenToTarget();
}

void TextEditingFloatingbarState::didUpdateWidget(const TextEditingFloatingbar& old) {
  State::didUpdateWidget(old);
  // The comparison is with the storage actually listened to, not with the old widget's. Before the
  // first didChangeDependencies nothing is attached, because measuring_ is not decided yet.
  if (!measuring_ && dependenciesSeen_ && widget().target != listened_) {
    unlistenTarget();
    listenToTarget();
  }
}

// Both listeners capture a bare `this`, so they must be gone before the state is. For a measuring
// copy unlistenTarget() finds nothing to remove.
void TextEditingFloatingbarState::dispose() {
  unlistenTarget();
  FaceManager::instance().removeListener(facesListener_);
  State::dispose();
}

void TextEditingFloatingbarState::listenToTarget() {
  // Holding the storage here lets unlistenTarget() reach the right object even after the widget
  // has been given another target.
  listened_ = widget().target;
  if (listened_) targetListener_ = listened_->addListener([this] { rebuild(); });
}

void TextEditingFloatingbarState::unlistenTarget() {
  if (listened_) listened_->removeListener(targetListener_);
  // Clearing the pointer makes a second call do nothing.
  listened_.reset();
}

void TextEditingFloatingbarState::rebuild() {
  if (mounted()) setState();
}

FacePtr TextEditingFloatingbarState::face() const {
  return FaceManager::instance().findFace(widget().target->fontFamily());
}

void TextEditingFloatingbarState::toggleFaceTraits(bool bold, bool italic) {
  // The arguments are the traits wanted, not the ones to flip; the buttons do the flipping.
  // Pressing Italic on a bold face passes (true, true) and so asks the family for its bold italic
  // face.
  const FacePtr current = face();
  const auto family = current ? current->family() : nullptr;
  if (!family) return;
  if (const FacePtr wanted = faceWithTraits(*family, bold, italic)) widget().target->setFontFamily(wanted->name());
}

ui::Future<void> TextEditingFloatingbarState::chooseFamily(std::string family) {
  TRACE_BUTTON("FLTB.Para.ChangeFontFamily");
  // The target outlives the bar if need be; the bar may be gone by the answer.
  std::shared_ptr<TextStorage> target = widget().target;
  // From here on only locals are used, never `this` or widget(). Keep it that way, since the state
  // may be destroyed during the wait.
  const FaceFamilyPtr found = co_await FaceManager::instance().findFamily(std::move(family));
  // A family only a document names has no faces of the system to switch to.
  if (!found || !found->isPlatform()) co_return;
  // The order is the preference: a family with only bold and italic faces gets bold. The name
  // stored is the face's own, which is what face() later looks up.
  for (const FacePtr& candidate : {found->regular(), found->bold(), found->italic(), found->boldItalic()}) {
    if (candidate) {
      target->setFontFamily(candidate->name());
      co_return;
    }
  }
}

void TextEditingFloatingbarState::onFontSizeSubmit(double size) {
  TRACE_BUTTON("FLTB.Para.ChangeFontSize");
  TextStorage& target = *widget().target;
  // The text keeps the keyboard after the size box had it.
  target.focusNode().requestFocus();
  target.setFontSize(size);
}

ui::WidgetRef TextEditingFloatingbarState::build(ui::BuildContext& context) {
  const TextStorage& target = *widget().target;
  // familyButton(), which reads the default face, is reached only past this check.
  if (!FaceManager::instance().isLoaded() || !target.inited()) return ui::SizedBox::shrink();
  const FacePtr current = face();
  const auto family = current ? current->family() : nullptr;
  const bool bold = current && current->bold();
  const bool italic = current && current->italic();
  // This asks whether the family has a bold face of either kind, not whether it has the one for
  // the present italic setting. toggleFaceTraits() decides that on the press.
  const bool canBold = family && (family->bold() || family->boldItalic());
  const bool canItalic = family && (family->italic() || family->boldItalic());
  // Expires when the state is destroyed, so the size callback can test it before touching `this`.
  std::weak_ptr<int> alive = lifetime_;
  return ui::Center({.child = ui::Row({
                         .mainAxisSize = ui::MainAxisSize::min,
                         .children =
                             {
                                 ui::SizedBox({.width = 4}),
                                 familyButton(current),
                                 ui::SizedBox({.width = 12}),
                                 FontSizeMenuButton({
                                     .key = ui::ValueKey("FLTB.Para.FontSize"),
                                     .size = target.fontSize(),
                                     .onSubmit =
                                         [this, alive](double size) {
                                           if (!alive.expired()) onFontSizeSubmit(size);
                                         },
                                 }),
                                 ui::SizedBox({.width = 12}),
                                 traitButton("text-bold", "Bold", "FLTB.Para.Bold", canBold, bold,
                                             [this, bold, italic] { toggleFaceTraits(!bold, italic); }),
                                 traitButton("text-italic", "Italic", "FLTB.Para.Italic", canItalic, italic,
                                             [this, bold, italic] { toggleFaceTraits(bold, !italic); }),
                                 colorButton(context),
                                 ui::SizedBox({.width = 4}),
                                 alignButton(ui::TextAlign::start, "paragraph-left-align", "Align start"),
                                 alignButton(ui::TextAlign::center, "paragraph-center-align", "Align center"),
                                 alignButton(ui::TextAlign::end, "paragraph-right-align", "Align end"),
                                 MyIconButton({
                                     .key = ui::ValueKey("FLTB.Para.Delete"),
                                     .icon = SVGIcon({.name = "bin-1", .size = 14}),
                                     .onPressed = widget().onDelete,
                                     .tooltip = std::string("Remove"),
                                     .debugLabel = "FLTB.Para.Delete",
                                 }),
                             },
                     })});
}

ui::WidgetRef TextEditingFloatingbarState::familyButton(const FacePtr& current) {
  FaceFamilyPtr family = current ? current->family() : nullptr;
  // When the target's face or its family is unknown, the dropdown shows the default family. This
  // is display only; the target keeps its font name.
  if (!family) family = FaceManager::instance().defaultFace()->family();
  std::weak_ptr<int> alive = lifetime_;
  return ui::SizedBox({
      .key = ui::ValueKey("FLTB.Para.FontFamily"),
      .width = TextEditingFloatingbar::kFamilyButtonWidth,
      .child = fontFamilyDropdownButtonBuilder().build(family,
                                                       [this, alive](std::optional<std::string> chosen) {
                                                         // No value means that nothing was chosen. The expiry
                                                         // test must come before chooseFamily(), which reads
                                                         // widget() at its start.
                                                         if (!chosen || alive.expired()) return;
                                                         ui::unawaited(chooseFamily(*chosen),
                                                                       "TextEditingFloatingbar.family");
                                                       }),
  });
}

ui::WidgetRef TextEditingFloatingbarState::traitButton(const char* icon, const char* tooltip, const char* traced,
                                                       bool enabled, bool on, std::function<void()> press) {
  // The tint follows `on` alone, while `enabled` decides the icon's look and whether there is a
  // press handler. `traced` serves as both key and debug label.
  return ui::DecoratedBox({
      .key = ui::ValueKey(std::string(traced)),
      .decoration = {.color = on ? std::optional(TextEditingFloatingbar::kPressedColor) : std::nullopt,
                     .borderRadius = ui::BorderRadius::circular(6)},
      .child = MyIconButton({
          .icon = SVGIcon({.name = icon, .enabled = enabled, .size = 12}),
          .onPressed = enabled ? std::move(press) : nullptr,
          .tooltip = std::string(tooltip),
          .debugLabel = std::string(traced),
      }),
  });
}

ui::WidgetRef TextEditingFloatingbarState::colorButton(ui::BuildContext& context) {
  // The popup's closures share ownership of the target, so they do not depend on the bar's state
  // still being there.
  std::shared_ptr<TextStorage> target = widget().target;
  return FloatingbarDialogButton({
      .key = ui::ValueKey("floatingbar_para_color"),
      .popupName = "floatingbar_para_color",
      .icon = "fill-color",
      .content = [target](ui::BuildContext& popup) -> ui::WidgetRef {
        // This is the popup's own context, not the bar's, so that the pop below closes the popup.
        const ui::BuildContext* at = &popup;
        return UIColorPalette({
            .selectedColor = target->color().value,
            .onChanged =
                [target, at](std::uint32_t color) {
                  TRACE_BUTTON("FLTB.Para.ChangeColor");
                  ui::Navigator::pop(*at);
                  target->setColor(ui::Color(color));
                },
        });
      },
      .bar = &context,
  });
}

ui::WidgetRef TextEditingFloatingbarState::alignButton(ui::TextAlign align, const char* icon, const char* tooltip) {
  std::shared_ptr<TextStorage> target = widget().target;
  // Normalizing the target's value lets a stored right match the end button. An alignment that is
  // none of the three leaves all of them unlit.
  const bool current = normalized(target->align()) == align;
  const std::string traced = "FLTB.Para.Align." + TextEditingFloatingbar::alignmentName(align);
  std::function<void()> press;
  // The button of the current alignment keeps an empty handler, so pressing it does not set the
  // same value again.
  if (!current) press = [target, align] { target->setAlign(align); };
  return ui::DecoratedBox({
      .key = ui::ValueKey(traced),
      .decoration = {.color = current ? std::optional(TextEditingFloatingbar::kPressedColor) : std::nullopt,
                     .borderRadius = ui::BorderRadius::circular(6)},
      .child = MyIconButton({
          .icon = SVGIcon({.name = icon, .size = 12}),
          .onPressed = std::move(press),
          .tooltip = std::string(tooltip),
          .debugLabel = traced,
      }),
  });
}

}  // namespace folivra
