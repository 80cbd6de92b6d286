/*
 * Builds a translucent white box with a border and puts the ripple animation inside it, running
 * the builder again whenever the drag session notifies.
 */
#include "dragging_urls_overlay.h"

#include "controls/ripple_effect_animation.h"
#include "theme.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/builders.h"
#include "ui/widgets/listenable_builder.h"
#include "url_dragging.h"

namespace folivra {

namespace {

constexpr double kBorderWidth = 4;

}  // namespace

ui::WidgetRef DraggingURLsOverlay::build(ui::BuildContext& /*context*/) const {
  // The listenable is passed as a raw pointer; the shared session member keeps it alive as long as
  // this widget.
  return ui::ListenableBuilder({
      .listenables = {session.get()},
      .builder = [](ui::BuildContext&, const ui::WidgetRef&) -> ui::WidgetRef {
        return ui::Container({
            .decoration = ui::BoxDecoration{.color = ui::Color(0xFFFFFFFF).withAlpha(138),  // white at 54 %
                                            .border = ui::Border::all({.color = MyThemeManager::kAccent,
                                                                       .width = kBorderWidth})},
            .child = ui::LayoutBuilder({.builder = [](ui::BuildContext&, const ui::BoxConstraints& constraints) {
              // The radius comes from the laid-out width, known only inside this builder: a
              // maximum width of 800 gives 400.
              return ui::WidgetRef(RippleEffectAnimationWidget({.radius = constraints.maxWidth / 2}));
            }}),
        });
      },
  });
}

}  // namespace folivra
