/*
 * Builds the popup list of signature samples and carries out its rows' actions. The samples come
 * from the shared SignatureSampleManager and the placed one from the editor's annotation mode; the
 * state listens to both and itself keeps only which sample has a colour or thickness editor open.
 * Choosing and adding close the popup, while recolouring, changing the width and removing leave it
 * open and rebuild it.
 */
#include "workspace/arena/modebars/signature_list_panel.h"

#include <cstdio>

#include "base/src/svg_icon.h"
#include "base/src/text_util.h"
#include "controls/color_palette.h"
#include "controls/dialog.h"
#include "controls/point_size_slider.h"
#include "controls/section_header.h"
#include "l10n/app_localizations.h"
#include "pdf/src/editor.h"
#include "pdf/src/mode.h"
#include "theme.h"
#include "ui/material/card.h"
#include "ui/material/ink_well.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/key.h"
#include "workspace/arena/add_signature_hook.h"
#include "workspace/arena/modebars/modebar.h"

namespace folivra {

namespace {

constexpr ui::Size kSampleBox{64, 24};
constexpr double kSampleOpacity = 0.7;
// The rows and the add button keep their own dark fills in both themes: their
// icons are white, as the chosen row's check mark, rather than the theme's
// icon colour, which is dim on them.
constexpr ui::Color kIconColor = ui::Colors::white;

SignatureSampleManager& samples() { return SignatureSampleManager::instance(); }

// The box is 32 by 32 whatever the icon's size: an icon of 14 has 9 to spare on each side.
// ExcludeFocus keeps the button out of the keyboard focus.
ui::WidgetRef iconButton(std::string key, std::string icon, double size, std::function<void()> onPressed) {
  return ui::ExcludeFocus({
      .child = ui::InkWell({
          .onTap = std::move(onPressed),
          .borderRadius = ui::BorderRadius::circular(4),
          .child = ui::SizedBox({
              .key = ui::ValueKey(std::move(key)),
              .width = 32,
              .height = 32,
              .child = ui::Center(
                  {.child = SVGIcon({.name = std::move(icon), .color = kIconColor, .size = size})}),
          }),
      }),
  });
}

std::string pointsText(double thickness) {
  // One decimal is kept, so 1.5 gives "1.5 pt" and 2.04 gives "2.0 pt". snprintf cuts a longer
  // text to the 32 bytes, terminator included, instead of running past them.
  char text[32];
  std::snprintf(text, sizeof text, "%.1f pt", thickness);
  return text;
}

}  // namespace

std::unique_ptr<ui::StateBase> SignatureListPanel::createState() const {
  return std::make_unique<SignatureListPanelState>();
}

void SignatureListPanelState::initState() {
  // Both listeners hold a bare this, so dispose has to remove them by the ids stored here.
  auto rebuild = [this] {
    if (mounted()) setState([] {});
  };
  samplesListener_ = samples().addListener(rebuild);
  modeListener_ = widget().editor().annotationMode().addListener(rebuild);
}

void SignatureListPanelState::dispose() {
  samples().removeListener(samplesListener_);
  widget().editor().annotationMode().removeListener(modeListener_);
}

void SignatureListPanelState::choose(const SignatureSamplePtr& sample) {
  // Both editors are closed before the mode is set, so a rebuild set off by the new choice already
  // shows neither.
  thicknessEditing_ = nullptr;
  colorEditing_ = nullptr;
  widget().editor().annotationMode().setActiveSignature(sample);
  if (mounted()) dialogCloser(context())({});
}

void SignatureListPanelState::toggleColorEditor(const SignatureSamplePtr& sample) {
  thicknessEditing_ = nullptr;
  // With the editor open for A, pressing A gives null and closes it, while pressing B gives B and
  // moves it under that row. Samples are compared by pointer, not by content.
  colorEditing_ = colorEditing_ == sample ? nullptr : sample;
  if (mounted()) setState([] {});
}

void SignatureListPanelState::toggleThicknessEditor(const SignatureSamplePtr& sample) {
  // Clearing the other field on each toggle is what keeps at most one editor open.
  colorEditing_ = nullptr;
  thicknessEditing_ = thicknessEditing_ == sample ? nullptr : sample;
  if (mounted()) setState([] {});
}

void SignatureListPanelState::remove(const SignatureSamplePtr& sample) {
  AnnotationMode& mode = widget().editor().annotationMode();
  // Read before the removal, since the mode keeps a place in the list and that place may name
  // another sample afterwards.
  const SignatureSamplePtr placed = mode.activeSignature();
  // A removed sample must not stay in either field: no row would match it, yet the accessors would
  // still report an open editor.
  if (thicknessEditing_ == sample) thicknessEditing_ = nullptr;
  if (colorEditing_ == sample) colorEditing_ = nullptr;
  samples().remove(sample);
  // The choice is kept by place: it follows the sample it names, or goes to
  // the first when that one went.
  const auto& left = samples().samples();
  // With A, B, C in the list and B placed, removing A sets B again and removing B sets A; removing
  // the last sample left, if it was placed, sets null. With nothing placed, null is set again.
  mode.setActiveSignature(placed != sample ? placed : left.empty() ? nullptr : left.front());
  if (mounted()) setState([] {});
}

void SignatureListPanelState::addSignature() {
  // Fetched first, as closing the popup may take the widget away.
  Editor& editor = widget().editor();
  if (mounted()) dialogCloser(context())({});
  // With no hook installed the popup just closes. The dialog's future is not waited for.
  if (const AddSignatureDialogHook& open = addSignatureDialogHook()) ui::unawaited(open(editor), "SignatureListPanel.add");
}

ui::WidgetRef SignatureListPanelState::editorFrame(ui::BuildContext& context, ui::WidgetRef child) {
  const ui::ThemeData& theme = ui::Theme::of(context);
  // The border is the primary colour taken a fifth of the way to black, so it follows the theme
  // along with the fill.
  return ui::Container({
      .padding = ui::EdgeInsets::all(8),
      .decoration = ui::BoxDecoration{.color = theme.colorScheme.primary,
                                      .border = ui::Border::all({.color = ui::Color::lerp(theme.colorScheme.primary, ui::Colors::black, 0.2),
                                                                 .width = 1}),
                                      .borderRadius = ui::BorderRadius::circular(4)},
      .margin = ui::EdgeInsets::symmetric(4, 2),
      .child = std::move(child),
  });
}

ui::WidgetRef SignatureListPanelState::thicknessEditor(ui::BuildContext& context, const SignatureSamplePtr& sample) {
  const AppLocalizations& texts = AppLocalizations::of(context);
  return ui::Column({
      .key = ui::ValueKey("SignatureThicknessEditor"),
      .mainAxisSize = ui::MainAxisSize::min,
      .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
      .children = {
          UISectionHeader({.title = upperCase(texts.thickness(), texts.localeName()), .trailing = ui::Text(pointsText(sample->thickness()))}),
          NonLinearSlider({
              .value = sample->thickness(),
              .onChanged =
                  [this, sample](double value) {
                    // Written to the sample at each change of the slider, so the rebuild reads the
                    // new value back for both the heading and the slider.
                    samples().updateThickness(sample, value);
                    if (mounted()) setState([] {});
                  },
              .onChangeEnd =
                  [this](double) {
                    // The end of the drag only closes the editor: onChanged has stored the value
                    // by then.
                    thicknessEditing_ = nullptr;
                    if (mounted()) setState([] {});
                  },
          }),
      },
  });
}

ui::WidgetRef SignatureListPanelState::colorEditor(const SignatureSamplePtr& sample) {
  return UIColorPalette({
      .key = ui::ValueKey("SignatureColorEditor"),
      .selectedColor = sample->color().value,
      .onChanged =
          [this, sample](std::uint32_t color) {
            // One pick ends the edit. The field is cleared before the update, so a rebuild that
            // the update sets off already leaves the palette out.
            colorEditing_ = nullptr;
            samples().updateColor(sample, ui::Color(color));
            if (mounted()) setState([] {});
          },
  });
}

// The key carries the sample's place in the list, so it changes when an earlier sample goes:
// SignatureSample_2 becomes SignatureSample_1. Inactive rows hold the check mark too, at opacity
// 0, which keeps the pictures aligned from row to row.
ui::WidgetRef SignatureListPanelState::item(ui::BuildContext&, const SignatureSamplePtr& sample, bool active) {
  return ui::GestureDetector({
      .onTap = [this, sample] { choose(sample); },
      .child = ui::Container({
          .key = ui::ValueKey("SignatureSample_" + std::to_string(samples().indexOf(sample.get()))),
          .decoration = ui::BoxDecoration{.color = active ? MyThemeManager::kAccent : Greys::g700,
                                          .borderRadius = ui::BorderRadius::circular(4)},
          .margin = ui::EdgeInsets::symmetric(4, 2),
          .child = ui::Row({
              .children = {
                  gap(8),
                  ui::Opacity({.opacity = active ? 1.0 : 0.0,
                               .child = SVGIcon({.name = "check-1", .color = kIconColor, .size = 12})}),
                  ui::Spacer(),
                  ui::Opacity({.opacity = kSampleOpacity, .child = sample->buildWidget(sample->color(), kSampleBox)}),
                  ui::Spacer(),
                  gap(12),
                  iconButton("SignatureColor", "ic-format-color-fill-24px", 16, [this, sample] { toggleColorEditor(sample); }),
                  iconButton("SignatureThickness", "ic-line-weight-24px", 14,
                             [this, sample] { toggleThicknessEditor(sample); }),
                  iconButton("SignatureBin", "bin-1", 14, [this, sample] { remove(sample); }),
              },
          }),
      }),
  });
}

ui::WidgetRef SignatureListPanelState::build(ui::BuildContext& context) {
  const AppLocalizations& texts = AppLocalizations::of(context);
  const SignatureSamplePtr placed = widget().editor().annotationMode().activeSignature();
  ui::Widgets children{
      gap(0, 16),
      UISectionHeader({
          .title = std::string(texts.signatures()),
          .trailing = ui::Card({
              .color = Greys::g700,
              .elevation = 2,
              .margin = {},
              .clip = ui::Clip::antiAlias,
              .child = ui::InkWell({
                  .onTap = [this] { addSignature(); },
                  .child = ui::SizedBox(
                      {.key = ui::ValueKey("SignatureAdd"),
                       .width = 24,
                       .height = 24,
                       .child =
                           ui::Center({.child = SVGIcon({.name = "add", .color = kIconColor, .size = 12})})}),
              }),
          }),
      }),
  };
  for (const SignatureSamplePtr& sample : samples().samples()) {
    children.push_back(item(context, sample, sample == placed));
    // A null field matches no sample and at most one field is set, so the loop adds one editor at
    // most, directly after the row it belongs to.
    if (sample == thicknessEditing_) children.push_back(editorFrame(context, thicknessEditor(context, sample)));
    if (sample == colorEditing_) children.push_back(editorFrame(context, colorEditor(sample)));
  }
  return ui::SizedBox({
      .width = SignatureListPanel::kWidth,
      .child = ui::Column({.mainAxisSize = ui::MainAxisSize::min,
                           .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                           .children = std::move(children)}),
  });
}

}  // namespace folivra
