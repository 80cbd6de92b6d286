/*
 * Shows the organizer's commands as a bar that follows three boolean holders owned elsewhere. The
 * state listens to the holders, and a change in one of them rebuilds the bar, which reads the
 * current values again. Those values decide whether a button gets a callback or an empty one. A
 * press runs that callback, which invokes an intent through the action tables around the bar, so
 * no command is carried out here.
 */
#include "workspace/organizer/organizer_toolbar.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "actions/intents.h"
#include "controls/buttons.h"
#include "l10n/app_localizations.h"
#include "theme.h"
#include "ui/material/progress_indicator.h"
#include "ui/material/theme.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/builders.h"
#include "ui/widgets/scroll_view.h"
#include "workspace/organizer/organizer_intents.h"

namespace folivra {

namespace {

// Keeps no copy of the holders' values, only the registrations made with them. Each listen() must
// be matched by an unlisten() before the next one, or a holder would call back twice for one
// change.
class OrganizerToolbarState : public ui::State<OrganizerToolbar> {
 public:
  void initState() override { listen(); }
  // The new widget may bring other holders. unlisten() works from the remembered registrations,
  // not from the widget, so it still reaches the old holders after args has changed.
  void didUpdateWidget(const OrganizerToolbar&) override {
    unlisten();
    listen();
  }
  // The listeners capture this, and the holders live longer than the bar; a registration left
  // behind would call into a destroyed state.
  void dispose() override { unlisten(); }

  ui::WidgetRef build(ui::BuildContext& context) override {
    const ui::ThemeData& theme = ui::Theme::of(context);
    const bool dark = theme.brightness == ui::Brightness::dark;
    ui::BoxDecoration decoration{.color = theme.primaryColorDark};
    if (!dark) decoration.border = ui::Border{.bottom = ui::BorderSide{.color = theme.dividerColor, .width = 0.5}};
    return ui::Container({
        .padding = ui::EdgeInsets::symmetric(0, 4),
        .decoration = decoration,
        .height = OrganizerToolbar::kHeight,
        .child = ui::Row({.children = {
                              ui::Expanded({.child = mainButtons(context)}),
                              trailingButtons(context),
                          }}),
    });
  }

 private:
  // A missing holder counts as false in all three: without busy the bar is idle, without
  // hasSelection the page commands stay off.
  bool selected() const { return widget().args.hasSelection && widget().args.hasSelection->value(); }
  bool busy() const { return widget().args.busy && widget().args.busy->value(); }
  bool canPaste() const { return widget().args.canPaste && widget().args.canPaste->value(); }

  void listen() {
    for (ui::ValueNotifier<bool>* holder : holders()) {
      if (!holder) continue;
      listeners_.emplace_back(holder, holder->addListener([this] {
        // The closure is empty because the changed value already lives in its holder; the call is
        // there only to cause a rebuild.
        if (mounted()) setState([] {});
      }));
    }
  }
  void unlisten() {
    for (auto& [holder, id] : listeners_) holder->removeListener(id);
    listeners_.clear();
  }
  std::vector<ui::ValueNotifier<bool>*> holders() const {
    return {widget().args.hasSelection, widget().args.canPaste, widget().args.busy};
  }

  // From the bar's own place, so that the organizer's actions around it answer.
  void dispatch(const ui::Intent& intent) {
    if (mounted()) ui::Actions::invoke(context(), intent);
  }
  template <class I>
  std::function<void()> raise(bool enabled) {
    // An empty callback stands for a command that cannot be used now. This is decided at build
    // time, so the bar has to be rebuilt whenever a holder changes.
    if (!enabled) return {};
    return [this] { dispatch(I()); };
  }

  static ui::WidgetRef button(std::string debugLabel, std::string_view label, std::string icon,
                              std::function<void()> onPressed, bool active = false, double iconSize = 16) {
    return MyButton({
        .onPressed = std::move(onPressed),
        .active = active,
        .debugLabel = std::move(debugLabel),
        .height = 28,
        .icon = std::move(icon),
        .iconSize = iconSize,
        .innerPadding = ui::EdgeInsets::symmetric(12, 4),
        .label = std::string(label),
        .outerMargin = ui::EdgeInsets::symmetric(8, 2),
        .vertical = false,
    });
  }

  ui::WidgetRef mainButtons(ui::BuildContext& context) {
    const AppLocalizations& texts = AppLocalizations::of(context);
    const bool idle = !busy();
    // Copy, rotate, extract and remove act on the selected page, so they need a selection as well
    // as an idle organizer. Adding, appending and pasting work without one.
    const bool page = selected() && idle;
    ui::Widgets buttons = {
        button("organizer_add_page", texts.addPage(), "common-file-add", raise<PEAddPageIntent>(idle)),
        button("organizer_append_file", texts.appendFile(), "office-file-pdf-1", raise<PEAppendFileIntent>(idle)),
        button("organizer_copy", texts.copy(), "common-file-double-1-alternate", raise<CopyIntent>(page)),
        button("organizer_paste", texts.paste(), "copy-paste", raise<PasteIntent>(canPaste() && idle)),
        button("organizer_rotate", texts.rotate(), "rotate-forward", raise<PERotateIntent>(page)),
        button("organizer_extract", texts.extract(), "expand-7", raise<PEExtractIntent>(page)),
        button("organizer_remove", texts.remove(), "bin-1", raise<DeleteIntent>(page), false, 14),
    };
    // At least as wide as the free space, so that the row stays centred,
    // and scrolling when the buttons need more.
    return ui::LayoutBuilder({.builder = [buttons](ui::BuildContext&, const ui::BoxConstraints& constraints) {
      // With 900 free and buttons that need 700, the row is 900 wide with 100 left on each side;
      // with 400 free it is 700 wide and scrolls. The buttons are captured by copy because the
      // builder runs after mainButtons() has returned.
      return ui::WidgetRef(ui::SingleChildScrollView({
          .scrollDirection = ui::Axis::horizontal,
          .child = ui::ConstrainedBox({
              .constraints = {.minWidth = constraints.maxWidth},
              .child = ui::Row({.mainAxisAlignment = ui::MainAxisAlignment::center, .children = buttons}),
          }),
      }));
    }});
  }

  ui::WidgetRef trailingButtons(ui::BuildContext& context) {
    const AppLocalizations& texts = AppLocalizations::of(context);
    // The spinner takes the place of Done, so a second submit cannot be started from here. The
    // button is built only when not busy, which is why its intent is raised with a plain true.
    ui::WidgetRef done = busy()
                             ? ui::WidgetRef(ui::Padding({
                                   .padding = ui::EdgeInsets::symmetric(20, 0),
                                   .child = ui::CircularProgressIndicator({.strokeWidth = 2, .size = 16}),
                               }))
                             : button("organizer_done", texts.done(), "check-1", raise<PEDoneIntent>(true), true);
    // Takes just the width of its two children, which leaves the rest of the bar to the expanded
    // main buttons.
    return ui::Row({
        .mainAxisSize = ui::MainAxisSize::min,
        .children = {button("organizer_cancel", texts.cancel(), "close", raise<ui::DismissIntent>(!busy()), false, 12),
                     std::move(done)},
    });
  }

  // Each holder with the id it gave out, since removeListener() needs both; null holders are never
  // entered.
  std::vector<std::pair<ui::ValueNotifier<bool>*, ui::ListenerId>> listeners_;
};

}  // namespace

std::unique_ptr<ui::StateBase> OrganizerToolbar::createState() const {
  return std::make_unique<OrganizerToolbarState>();
}

}  // namespace folivra
