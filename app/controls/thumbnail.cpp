/*
 * Shows one page thumbnail in a frame, with a selection tint, a tap layer and an optional page
 * number badge. The state listens to the thumbnail data and rebuilds when that reports a change.
 * Each build first passes the current brightness to the data, then stacks the badge over the
 * framed picture. The decoded image is kept between builds.
 */
#include "controls/thumbnail.h"

#include "base/src/logger.h"
#include "theme.h"
#include "ui/material/card.h"
#include "ui/material/ink_well.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/image_widgets.h"
#include "ui/widgets/implicit_animations.h"
#include "ui/widgets/text.h"
#include "window.h"

namespace folivra {

namespace {
constexpr int kTintAlpha = 85;
constexpr double kBadgeElevation = 5;
constexpr double kCardElevation = 3;
constexpr double kBorderWidth = 0.5;
}  // namespace

std::unique_ptr<ui::StateBase> Thumbnail::createState() const { return std::make_unique<ThumbnailState>(); }

void ThumbnailState::initState() {
  const auto& thumb = widget().args.thumb;
  Logger::debug("ThumbnailState.initState() " + (thumb ? thumb->toString() : std::string("(no thumbnail)")));
  listenTo(thumb);
}

// The new widget may carry other data, so the subscription follows it; with the same data this
// does nothing.
void ThumbnailState::didUpdateWidget(const Thumbnail&) { listenTo(widget().args.thumb); }

// The listener captures this state, so it has to be removed before the state goes away.
void ThumbnailState::dispose() { listenTo(nullptr); }

// Moves the one subscription from the old data to the new. Null is allowed and just ends the
// current one.
void ThumbnailState::listenTo(const std::shared_ptr<ThumbData>& thumb) {
  if (thumb == listened_) return;
  if (listened_) listened_->removeListener(listener_);
  listened_ = thumb;
  // A flip of the dark flag in build may report a finished load at once;
  // that build already shows it.
  if (listened_) listener_ = listened_->addListener([this] {
    if (!building_) setState();
  });
}

ui::WidgetRef ThumbnailState::build(ui::BuildContext& context) {
  // The thumbnail reloads for the other brightness when the flag changes,
  // and tells this control when the new picture is there.
  const ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  if (const auto& thumb = widget().args.thumb) {
    building_ = true;
    // Without a window the thumbnail is treated as light. This comes before the contents are
    // built, so they read the data after the switch.
    thumb->setIsDark(window && window->brightness() == Brightness::dark);
    building_ = false;
  }
  // Focus only changes the fill of a selected badge.
  const bool hasFocus = ui::FocusScope::of(context).hasFocus();
  return ui::Stack({
      .alignment = ui::Alignment::center(),
      .clip = ui::Clip::none,
      .children = {contents(context), badge(context, hasFocus)},
  });
}

ui::WidgetRef ThumbnailState::badge(ui::BuildContext& context, bool hasFocus) const {
  const auto& args = widget().args;
  if (!args.showPageNumber) return ui::SizedBox({});
  const ui::ThemeData& theme = ui::Theme::of(context);
  // An unselected badge has a fixed colour; a selected one takes the active colour while the focus
  // scope has focus and a muted one otherwise.
  const ui::Color fill = !args.selected ? Thumbnail::kUnselectedBadgeColor
                         : hasFocus     ? theme.toggleableActiveColor()
                                        : theme.unselectedWidgetColor;
  const double size = args.selected ? Thumbnail::kSelectedBadgeSize : Thumbnail::kBadgeSize;
  // The unselected badge is light grey in both themes: its number takes the
  // light theme's dim text colour, which the dark one's would vanish on.
  ui::TextStyle style{.color = args.selected ? ui::Colors::white : ThemeEx::light.tertiaryTextColor,
                      .fontSize = args.selected ? 20.0 : 14.0};
  // The badge lies on top of the tap layer, so it must let pointers through or a tap on the number
  // would not reach the thumbnail. The number shown is the index plus one: index 0 reads "1".
  return ui::IgnorePointer({
      .child = ui::AnimatedPhysicalModel({
          .color = ui::Colors::transparent,
          .elevation = kBadgeElevation,
          .shape = ui::BoxShape::circle,
          .child = ui::AnimatedContainer({
              .alignment = ui::Alignment::center(),
              .decoration = ui::BoxDecoration{.color = fill, .shape = ui::BoxShape::circle},
              .width = size,
              .height = size,
              .duration = Thumbnail::kBadgeDuration,
              .child = ui::Text(std::to_string(args.index + 1), {.style = style}),
          }),
      }),
  });
}

// Needs a thumbnail; the caller checks for null. The placeholders and the picture share the size
// the data gives, so the frame keeps its size when a load finishes.
ui::WidgetRef ThumbnailState::picture(ui::BuildContext& context) {
  const ThumbData& thumb = *widget().args.thumb;
  const ui::Size size = thumb.size();
  auto box = [&](ui::Color color) -> ui::WidgetRef {
    return ui::Container({.color = color, .width = size.width, .height = size.height});
  };
  // A negative page index yields a blank box in the page colour, even if an image is present. It
  // is tested first so that such an entry does not show the loading colour.
  if (thumb.pageIndex() < 0) return box(ThemeEx::of(context).thumbnailColor);
  if (!thumb.image()) return box(Thumbnail::kLoadingColor);
  // Decodes only when the image differs from the one decoded last, because a build also runs for
  // selection or focus changes that leave the picture as it is.
  if (decodedFile_ != thumb.image()) {
    decodedFile_ = thumb.image();
    decoded_ = ui::Image::fromFile(*decodedFile_);
  }
  return ui::RawImage({.image = decoded_, .config = {.width = size.width, .height = size.height}});
}

ui::WidgetRef ThumbnailState::contents(ui::BuildContext& context) {
  const auto& args = widget().args;
  const ui::ThemeData& theme = ui::Theme::of(context);
  // The frame follows the theme's brightness, whereas the picture follows the window's, set in
  // build.
  const bool dark = theme.brightness == ui::Brightness::dark;
  const ui::Color pageColor = ThemeEx::of(context).thumbnailColor;
  const ui::Color tint = args.selected ? theme.toggleableActiveColor().withAlpha(kTintAlpha) : ui::Colors::transparent;
  // A selected thumbnail takes no taps, so its callback does not run again for the page already
  // chosen.
  const bool tappable = args.onTap && !args.selected;
  ui::WidgetRef tapLayer = ui::IgnorePointer({
      .ignoring = !tappable,
      .child = ui::AnimatedContainer({
          .color = tint,
          .duration = Thumbnail::kTintDuration,
          .child = ui::InkWell({
              .onTap = tappable ? args.onTap : std::function<void()>(),
              .splashColor = tint,
              .child = ui::SizedBox::expand(),
          }),
      }),
  });
  // The tap layer is positioned to fill and adds nothing to the stack's size, which comes from the
  // picture. It is listed last so that the tint and the splash are painted over the picture.
  ui::WidgetRef inner = ui::Stack({.children = {
                                       args.thumb ? picture(context) : ui::SizedBox({}),
                                       ui::Positioned::fill(std::move(tapLayer)),
                                   }});
  ui::WidgetRef frame;
  if (args.bordered) {
    std::optional<ui::Border> border;
    // Only the light theme draws an outline; in the dark one the border stays unset.
    if (!dark) border = ui::Border::all({.color = theme.dividerColor, .width = kBorderWidth});
    frame = ui::Container({.decoration = ui::BoxDecoration{.color = pageColor, .border = border}, .child = inner});
  } else {
    // In the dark theme the card gets no colour of its own and falls back to the card default.
    frame = ui::Card({.color = dark ? std::optional<ui::Color>() : pageColor, .elevation = kCardElevation, .child = inner});
  }
  return ui::Center({.child = ui::Padding({.padding = ui::EdgeInsets::symmetric(12, 6), .child = frame})});
}

}  // namespace folivra
