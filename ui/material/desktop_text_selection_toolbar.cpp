/*
 * Lays out four text buttons in a bordered, rounded box. Labels come from the localizations found
 * through the context, while the colours are constants here and do not follow the theme. An empty
 * callback decides both a button's dimmed look and its lack of click handling.
 */
#include "ui/material/desktop_text_selection_toolbar.h"

#include "ui/material/material_localizations.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/flex_widgets.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/text.h"

namespace ui {

namespace {

constexpr Color kBackground{0xFFFFFFFF};
constexpr Color kBorder{0x1F000000};
constexpr Color kEnabledText{0xDD000000};
constexpr Color kDisabledText{0x61000000};

WidgetRef button(const std::string& label, const std::function<void()>& onPressed) {
  WidgetRef text = Padding({
      .padding = EdgeInsets::symmetric(6, 12),
      .child = Text(label, {.style = {.color = onPressed ? kEnabledText : kDisabledText, .fontSize = 14}}),
  });
  // Returned without mouse region or detector, so a disabled button keeps its place in the row but
  // shows no click cursor.
  if (!onPressed) return text;
  // Opaque hit testing lets the padding around the label take clicks too.
  return MouseRegion({
      .cursor = MouseCursor::click,
      .child = GestureDetector({.onTap = onPressed, .behavior = HitTestBehavior::opaque, .child = std::move(text)}),
  });
}

}  // namespace

WidgetRef DesktopTextSelectionToolbar::build(BuildContext& context) const {
  const MaterialLocalizations& texts = MaterialLocalizations::of(context);
  return DecoratedBox({
      .decoration = {.color = kBackground, .border = Border::all({.color = kBorder}), .borderRadius = BorderRadius::circular(4)},
      .child = Row({
          .mainAxisSize = MainAxisSize::min,
          .children = {button(texts.cutButtonLabel, args.onCut), button(texts.copyButtonLabel, args.onCopy),
                       button(texts.pasteButtonLabel, args.onPaste),
                       button(texts.selectAllButtonLabel, args.onSelectAll)},
      }),
  });
}

}  // namespace ui
