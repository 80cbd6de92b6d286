/*
 * Lays out five stamps as cards in two rows and lets a tap pick the one in use. The choice is not
 * held here: each build asks the editor's annotation mode for the active stamp name, and a tap
 * writes a new name there. The state registers no listener, so choose has to rebuild the panel
 * itself.
 */
#include "workspace/arena/modebars/stamp_list_panel.h"

#include "pdf/src/annotation/stamp_icons.h"
#include "pdf/src/editor.h"
#include "pdf/src/mode.h"
#include "theme.h"
#include "ui/material/ink_well.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/implicit_animations.h"
#include "ui/widgets/key.h"
#include "workspace/arena/modebars/modebar.h"

namespace folivra {

namespace {

using namespace std::chrono_literals;

constexpr ui::Color kChosenBorder{0xFF90CAF9};
constexpr ui::Color kBorder{0x33FFFFFF};

}  // namespace

std::unique_ptr<ui::StateBase> StampListPanel::createState() const { return std::make_unique<StampListPanelState>(); }

// Stamps are matched by name, not by address or label, so names have to be unique for a single
// card to be marked.
bool StampListPanelState::isChosen(const StampIconData& stamp) const {
  return widget().editor().annotationMode().activeStampIconName() == stamp.name;
}

void StampListPanelState::choose(const StampIconData& stamp) {
  // Choosing the current stamp again stores nothing and rebuilds nothing. Its card has an empty
  // tap as well, so this matters for direct calls.
  if (isChosen(stamp)) return;
  widget().editor().annotationMode().setActiveStampIconName(stamp.name);
  if (mounted()) setState([] {});
}

ui::WidgetRef StampListPanelState::item(const StampIconData& stamp, ui::Color card) {
  // A chosen card differs in elevation (10 against 6), text colour and border colour. The border
  // is 2 wide either way, so the card's size stays the same.
  const bool chosen = isChosen(stamp);
  const ui::Color ink = chosen ? MyThemeManager::kAccent : Greys::g500;
  // The tap handler keeps this address, not a copy, so the stamp passed in must outlive the built
  // widget; a temporary would not do.
  const StampIconData* tapped = &stamp;
  return ui::AnimatedPhysicalModel({
      .key = ui::ValueKey("Stamp_" + stamp.name),
      .color = card,
      .elevation = chosen ? StampListPanel::kChosenElevation : StampListPanel::kElevation,
      .borderRadius = ui::BorderRadius::circular(6),
      .clip = ui::Clip::antiAlias,
      .duration = 200ms,
      .child = ui::InkWell({
          .onTap = chosen ? std::function<void()>() : std::function<void()>([this, tapped] { choose(*tapped); }),
          .child = ui::Padding({
              .padding = ui::EdgeInsets::all(4),
              .child = ui::Container({
                  .padding = ui::EdgeInsets::symmetric(8, 4),
                  .decoration = ui::BoxDecoration{.border = ui::Border::all({.color = chosen ? kChosenBorder : kBorder,
                                                                             .width = 2}),
                                                  .borderRadius = ui::BorderRadius::circular(4)},
                  .child = ui::Text(stamp.label, {.style = {.color = ink,
                                                            .fontFamily = std::string("Helvetica"),
                                                            .fontSize = 13.0,
                                                            .fontWeight = ui::FontWeight::w800}}),
              }),
          }),
      }),
  });
}

ui::WidgetRef StampListPanelState::build(ui::BuildContext& context) {
  const ui::Color card = MyOverlayTheme::of(context).barButtonColor;
  // The lambda hides the method of the same name, hence this->item. It binds the card colour, read
  // once from the overlay theme, for all the cards.
  auto item = [this, card](const StampIconData& stamp) { return this->item(stamp, card); };
  auto row = [](ui::Widgets children) {
    return ui::Padding({
        .padding = ui::EdgeInsets{.top = 16},
        .child = ui::Row({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(children)}),
    });
  };
  return ui::Padding({
      .padding = ui::EdgeInsets::symmetric(8, 0),
      .child = ui::Column({
          .mainAxisSize = ui::MainAxisSize::min,
          .crossAxisAlignment = ui::CrossAxisAlignment::start,
          .children = {row({item(StampIcons::draft()), gap(12), item(StampIcons::expired()), gap(12),
                            item(StampIcons::sold())}),
                       row({item(StampIcons::approved()), gap(8), item(StampIcons::notApproved())})},
      }),
  });
}

}  // namespace folivra
