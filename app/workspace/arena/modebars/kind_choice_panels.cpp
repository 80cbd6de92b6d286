/*
 * Shows a centred row of buttons, one per annotation kind, and writes the pressed kind into the
 * editor's annotation mode. The two concrete panels differ only in the layout they pass to the
 * shared base. The state keeps no selection of its own: it reads the mode's active kind on every
 * build and listens to the mode, so a change made elsewhere also moves the highlight.
 */
#include "workspace/arena/modebars/kind_choice_panels.h"

#include "base/src/text_util.h"
#include "controls/buttons.h"
#include "controls/dialog.h"
#include "l10n/app_localizations.h"
#include "pdf/src/editor.h"
#include "pdf/src/mode.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/key.h"

namespace folivra {

namespace {
constexpr double kLabelFontSize = 9;
}  // namespace

std::unique_ptr<ui::StateBase> KindChoicePanel::createState() const {
  return std::make_unique<KindChoicePanelState>();
}

// The row takes 3 * 76 + 2 * 4 = 236 of the panel's 280 width, leaving 22 on either side. A wider
// button or a fourth kind has to stay within that room.
TextMarkupPanel::TextMarkupPanel(Editor& editor, ui::Key key)
    : KindChoicePanel(editor,
                      {.kinds = {AnnotationTypes::highlight(), AnnotationTypes::underline(), AnnotationTypes::strikeout()},
                       .buttonWidth = 76,
                       .gap = 4,
                       .tracePrefix = "textmarkup_switch_"},
                      std::move(key)) {}

ShapePanel::ShapePanel(Editor& editor, ui::Key key)
    : KindChoicePanel(editor, {.kinds = {AnnotationTypes::square(), AnnotationTypes::circle()}, .buttonWidth = 90, .gap = 16},
                      std::move(key)) {}

void KindChoicePanelState::initState() {
  listener_ = widget().editor().annotationMode().addListener([this] {
    if (mounted()) setState([] {});
  });
}

// The listener captures this, so it must be gone from the mode before the state is destroyed.
void KindChoicePanelState::dispose() { widget().editor().annotationMode().removeListener(listener_); }

// With underline active, pressing underline sets no kind, while pressing highlight replaces it
// directly.
void KindChoicePanelState::choose(const ElementTypePtr& kind) {
  AnnotationMode& mode = widget().editor().annotationMode();
  // Setting the kind tells the bar and leaves nothing selected.
  mode.setActiveType(mode.activeType() == kind ? nullptr : kind);
  // Setting the kind notifies listeners, so whether the state is still in the tree is checked
  // again before its context is used.
  if (mounted()) dialogCloser(context())({});
}

ui::WidgetRef KindChoicePanelState::build(ui::BuildContext& context) {
  const std::string language = AppLocalizations::of(context).localeName();
  const KindChoicePanel::Layout& layout = widget().layout();
  const ElementTypePtr& active = widget().editor().annotationMode().activeType();
  ui::Widgets row;
  for (const ElementTypePtr& kind : layout.kinds) {
    // The gap goes before every button but the first, so the row has none at its ends and stays
    // centred.
    if (!row.empty()) row.push_back(ui::SizedBox({.width = layout.gap}));
    std::optional<std::string> trace;
    // Without a prefix, as in the shape panel, the button gets no trace label at all.
    if (layout.tracePrefix) trace = *layout.tracePrefix + kind->type;
    row.push_back(MyButton({
        .key = ui::ValueKey("KindChoice_" + kind->type),
        .onPressed = [this, kind] { choose(kind); },
        .active = active == kind,
        .debugLabel = trace,
        .elevation = 2,
        .fontSize = kLabelFontSize,
        .height = KindChoicePanel::kButtonHeight,
        .width = layout.buttonWidth,
        .icon = kind->icon,
        .label = upperCase(kind->label, language),
    }));
  }
  return ui::Padding({
      .padding = ui::EdgeInsets{.top = KindChoicePanel::kTopGap},
      .child = ui::SizedBox({
          .width = KindChoicePanel::kWidth,
          .child = ui::Row({.mainAxisAlignment = ui::MainAxisAlignment::center, .children = std::move(row)}),
      }),
  });
}

}  // namespace folivra
