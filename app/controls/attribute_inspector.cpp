/*
 * Builds the attribute panel from the list its attribute set gives, one section per attribute, and
 * writes each edit straight into that set. A text edit stores a copy of the text attribute with
 * one field changed, rebuilds the panel and then looks the face up asynchronously. The answer
 * lands in currentFace_, which decides whether the sample, the family button and the bold and
 * italic buttons appear. Lookups hold the state only weakly, since the panel can close before they
 * finish.
 */
#include "controls/attribute_inspector.h"

#include <algorithm>

#include "base/src/light_button.h"
#include "base/src/svg_icon.h"
#include "base/src/text_util.h"
#include "controls/buttons.h"
#include "controls/color_palette.h"
#include "controls/dialog.h"
#include "controls/ending_switch.h"
#include "controls/font_family_button.h"
#include "controls/font_size_menu_button.h"
#include "controls/inspector_scaffold.h"
#include "controls/point_size_slider.h"
#include "controls/point_value.h"
#include "l10n/app_localizations.h"
#include "pdf/src/face_manager.h"
#include "theme.h"
#include "ui/material/localizations.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/implicit_animations.h"
#include "ui/widgets/scroll_view.h"

namespace folivra {

namespace {

using ui::WidgetRef;

constexpr ui::Color kActiveTraitColor{0x42000000};  // black at 26 %
// Shared by the gap and the palette below it, so both open and close in step.
constexpr auto kPaletteDuration = std::chrono::milliseconds(300);
constexpr double kPaletteHeight = 260;
constexpr double kSwatchSize = 38;

// The locale goes along because upper-casing depends on the language.
std::string sectionTitle(ui::BuildContext& context, std::string_view title) {
  return upperCase(title, ui::Localizations::localeOf(context).toString());
}

// Gives the middle part of the icon names and debug labels in alignButton. Start, end and justify
// fall to "left", but the panel makes buttons for left, center and right only.
const char* alignName(ui::TextAlign align) {
  switch (align) {
    case ui::TextAlign::center: return "center";
    case ui::TextAlign::right: return "right";
    default: return "left";
  }
}

}  // namespace

// After each wait the panel may have closed: the state is reached only
// through a weak reference and left alone once it is no longer shown.
ui::Future<void> applyFaceLookup(std::weak_ptr<ui::StateBase> weak, std::string name) {
  // `name` is taken by value so that it lives in the coroutine's own frame and not in a caller
  // that has gone on. The strong reference taken after the wait keeps the state alive until the
  // update is done.
  FacePtr face = co_await FaceManager::instance().findFaceAsync(std::move(name));
  auto self = weak.lock();
  if (!self || !self->mounted()) co_return;
  auto& state = static_cast<AttributeInspectorState&>(*self);
  // A null face is stored as well; the text section then shows only its size and alignment
  // controls.
  state.setState([&] { state.currentFace_ = std::move(face); });
}

ui::Future<void> applyFamilyLookup(std::weak_ptr<ui::StateBase> weak, std::string name) {
  FaceFamilyPtr family = co_await FaceManager::instance().findFamily(std::move(name));
  auto self = weak.lock();
  if (!self || !self->mounted()) co_return;
  static_cast<AttributeInspectorState&>(*self).applyFamily(family);
}

std::unique_ptr<ui::StateBase> AttributeInspector::createState() const {
  return std::make_unique<AttributeInspectorState>();
}

std::vector<Attribute> AttributeInspector::inspectable(const AttributeSet& attributes) {
  // A content set lists colour and text for a text block and nothing for
  // other content kinds itself; every other set gives its kind's list.
  return attributes.inspectable();
}

// The first build does not wait for this lookup, so the sections have to cope with a null
// currentFace_.
void AttributeInspectorState::initState() { ui::unawaited(onTextAttributeChanged(), "AttributeInspector.lookUpFace"); }

// The fallback gives each edit a complete text to copy. Choosing size 18 in a set without text
// therefore stores Helvetica, 18, left. Reading the fallback writes nothing into the set.
TextAttributePtr AttributeInspectorState::text() const {
  if (TextAttributePtr text = attributes().text()) return text;
  return std::make_shared<const TextAttribute>("Helvetica", 12, ui::TextAlign::left);
}

ui::Future<void> AttributeInspectorState::onTextAttributeChanged() {
  const std::vector<Attribute> shown = AttributeInspector::inspectable(attributes());
  // Kinds without a font section need no face, so the caller gets a future that is already
  // complete.
  if (std::find(shown.begin(), shown.end(), Attribute::text) == shown.end()) return ui::Future<void>::fromValue();
  TextAttributePtr current = attributes().text();
  // The name for a missing text has to match the fallback in text(), or the sample would show
  // another face than the one an edit writes.
  return applyFaceLookup(weak_from_this(), current ? current->face() : "Helvetica");
}

// `bold` and `italic` are the traits wanted afterwards, not the ones to flip; traitButton works
// them out from the current face.
void AttributeInspectorState::toggleFaceTraits(bool bold, bool italic) {
  logDebug("toggleFaceTraits bold: " + std::string(bold ? "true" : "false") + " italic: " + (italic ? "true" : "false"));
  FaceFamilyPtr family = currentFace_ ? currentFace_->family() : nullptr;
  if (!family) return;
  // Picks the one face with exactly these traits: bold without italic gives family->bold(), both
  // give family->boldItalic(). The reference points into the family, which the local pointer keeps
  // alive.
  const FacePtr& face = bold ? (italic ? family->boldItalic() : family->bold())
                             : (italic ? family->italic() : family->regular());
  // No nearest match is tried: without the exact face the text stays as it was.
  if (!face) return;
  attributes().setText(text()->copyWith(face->name()));
  setState();
  // Until the answer arrives currentFace_ is still the former face, so the sample and the trait
  // buttons change a moment after the set does.
  ui::unawaited(onTextAttributeChanged(), "AttributeInspector.lookUpFace");
}

void AttributeInspectorState::onFontSizeSubmit(double size) {
  if (!isAcceptableFontSize(size)) return;
  // An empty first argument keeps the face, so only the size changes.
  attributes().setText(text()->copyWith(std::nullopt, size));
  setState();
  ui::unawaited(onTextAttributeChanged(), "AttributeInspector.lookUpFace");
}

ui::Future<void> AttributeInspectorState::onFamilySelected(std::optional<std::string> name) {
  // A dismissed menu changes nothing and starts no lookup.
  if (!name) return ui::Future<void>::fromValue();
  return applyFamilyLookup(weak_from_this(), std::move(*name));
}

void AttributeInspectorState::applyFamily(const FaceFamilyPtr& family) {
  // A family only a document provides cannot be written with.
  if (!family || !family->isPlatform()) return;
  // The first face present wins, in the order regular, bold, italic, bold italic: a family with
  // only an italic and a bold face gives the bold one. The traits of the former face are not
  // carried over.
  for (const FacePtr* face : {&family->regular(), &family->bold(), &family->italic(), &family->boldItalic()}) {
    if (!*face) continue;
    attributes().setText(text()->copyWith((*face)->name()));
    setState();
    ui::unawaited(onTextAttributeChanged(), "AttributeInspector.lookUpFace");
    // Stops after one face; going on would overwrite it with the next one present.
    return;
  }
}

void AttributeInspectorState::pickColor(std::uint32_t color) {
  // The set takes the colour before the rebuild, because the swatches read the selected colour
  // back from the set.
  attributes().setColor(color);
  setState([&] { paletteOpen_ = false; });
  // Only the drop-down's own route, and only while it is on top: a second
  // pick before the route has left would otherwise close the screen under it.
  dialogCloser(context())({});
}

WidgetRef AttributeInspectorState::build(ui::BuildContext& context) {
  std::vector<InspectorSection> sections;
  // The list's order is the order on screen, and an attribute missing from the list gets no
  // section.
  for (Attribute attribute : AttributeInspector::inspectable(attributes())) {
    switch (attribute) {
      case Attribute::color: sections.push_back(colorSection(context)); break;
      case Attribute::thickness: sections.push_back(thicknessSection(context)); break;
      case Attribute::ending: sections.push_back(endingSection(context)); break;
      case Attribute::text: sections.push_back(textSection(context)); break;
      // A rectangle can be listed but has no controls here, so it is passed over.
      case Attribute::rect: break;
    }
  }
  return InspectorScaffold({
      .tag = widget().args.tag,
      .sections = std::move(sections),
      .width = widget().args.width.value_or(AttributeInspector::kDefaultWidth),
  });
}

InspectorSection AttributeInspectorState::colorSection(ui::BuildContext& context) {
  const std::optional<std::uint32_t> color = attributes().color();
  // Remembers the latest colour that is not a quick one, so the last swatch still offers it after
  // a quick colour is picked. It is set during the build without setState because the swatch that
  // shows it is made further down in this same build.
  if (color && std::find(kHighFrequencyColors.begin(), kHighFrequencyColors.end(), *color) == kHighFrequencyColors.end())
    customColor_ = *color;

  ui::Widgets row;
  for (std::uint32_t quick : kHighFrequencyColors) row.push_back(swatch(context, quick));
  row.push_back(ui::Spacer());
  row.push_back(swatch(context, customColor_));
  const ui::ThemeData& theme = ui::Theme::of(context);
  row.push_back(MyIconButton({
      .icon = SVGIcon({.name = "navigation-menu-horizontal-1-alternate",
                       .color = theme.iconTheme.color.withOpacity(0.7),
                       .size = 20}),
      .iconSize = 20,
      .onPressed = [this] { setState([this] { paletteOpen_ = !paletteOpen_; }); },
      .debugLabel = "color_palette",
  }));

  // Both containers stay in the tree when closed, with height 0, so that their heights can
  // animate. Open, they add 12 + 260 = 272 below the row. The hard clip cuts off the palette while
  // its container is shorter than it.
  WidgetRef footer = ui::Column({
      .mainAxisSize = ui::MainAxisSize::min,
      .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
      .children = {
          ui::AnimatedContainer({.height = paletteOpen_ ? 12.0 : 0.0, .duration = kPaletteDuration}),
          ui::AnimatedContainer({
              .color = theme.primaryColorLight,
              .height = paletteOpen_ ? kPaletteHeight : 0.0,
              .clip = ui::Clip::hardEdge,
              .duration = kPaletteDuration,
              .child = ui::SingleChildScrollView({.child = UIColorPalette({
                                                      .selectedColor = color.value_or(0),
                                                      .onChanged = [this](std::uint32_t picked) { pickColor(picked); },
                                                  })}),
          }),
      },
  });
  return {.title = sectionTitle(context, AppLocalizations::of(context).color()),
          .body = ui::Row({.children = std::move(row)}),
          .footer = std::move(footer)};
}

WidgetRef AttributeInspectorState::swatch(ui::BuildContext& context, std::uint32_t color) {
  const std::optional<std::uint32_t> current = attributes().color();
  // In a set without a colour no swatch is selected, and each of them can be pressed.
  const bool selected = current && *current == color;
  const ui::Color ring = selected ? ui::Theme::of(context).colorScheme.outline.withOpacity(0.4) : ui::Colors::transparent;
  std::function<void()> press;
  // The selected swatch gets no press handler, so pressing it neither writes the colour again nor
  // closes the drop-down.
  if (!selected) press = [this, color] { pickColor(color); };
  return ui::Container({
      .decoration = ui::BoxDecoration{.border = ui::Border::all({.color = ring, .width = 1}), .shape = ui::BoxShape::circle},
      .width = kSwatchSize,
      .height = kSwatchSize,
      .child = ui::Center({.child = LightButton({
                               .size = 22,
                               .padding = ui::EdgeInsets{},
                               .color = ui::Color(color),
                               .onPressed = std::move(press),
                           })}),
  });
}

InspectorSection AttributeInspectorState::thicknessSection(ui::BuildContext& context) {
  // A set without a thickness shows 0 in both the number and the slider; nothing is written until
  // the slider moves.
  const double thickness = attributes().thickness().value_or(0);
  return {.title = sectionTitle(context, AppLocalizations::of(context).thickness()),
          .trailing = ui::Text(formatPointValue(thickness),
                               {.style = {.color = ThemeEx::of(context).secondaryTextColor, .fontSize = 12}}),
          .body = NonLinearSlider({
              .value = thickness,
              .onChanged = [this](double value) {
                // Written on each change the slider reports; the rebuild then reads the value
                // back, which keeps the number and the slider on what the set holds.
                attributes().setThickness(value);
                setState();
              },
          })};
}

InspectorSection AttributeInspectorState::endingSection(ui::BuildContext& context) {
  // The switch receives the set itself and not a value with a callback, unlike the slider above,
  // so this state does not rebuild on its account.
  return {.title = sectionTitle(context, AppLocalizations::of(context).ending()),
          .body = EndingSwitch({.attributes = widget().args.attributes})};
}

InspectorSection AttributeInspectorState::textSection(ui::BuildContext& context) {
  const TextAttributePtr current = text();
  // False until a lookup has delivered a face. The calls below that read currentFace_ without a
  // check depend on it.
  const bool known = currentFace_ != nullptr;
  WidgetRef family = ui::SizedBox::shrink();
  if (known) {
    // The menu may answer after the panel has closed, so its callback holds a weak reference and
    // checks that the state is still mounted.
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    family = fontFamilyDropdownButtonBuilder().build(
        currentFace_->family(),
        [weak](std::optional<std::string> name) {
          auto self = weak.lock();
          if (self && self->mounted())
            ui::unawaited(static_cast<AttributeInspectorState&>(*self).onFamilySelected(std::move(name)),
                          "AttributeInspector.chooseFamily");
        },
        ui::TextAlign::left);
  }
  ui::Widgets sizeRow{
      FontSizeMenuButton({.size = current->fontSize(), .onSubmit = [this](double size) { onFontSizeSubmit(size); }}),
      ui::SizedBox({.width = 4}),
  };
  // Bold and italic are toggled relative to the current face, so without one there is nothing to
  // offer.
  if (known) {
    sizeRow.push_back(traitButton(true));
    sizeRow.push_back(traitButton(false));
  }
  ui::Widgets alignRow;
  // A text aligned in another way, such as justify, leaves all three buttons off and pressable.
  for (ui::TextAlign align : {ui::TextAlign::left, ui::TextAlign::center, ui::TextAlign::right})
    alignRow.push_back(alignButton(align));

  // The 92 wide box stays even while the sample is missing, so the controls beside it do not shift
  // sideways when the face arrives.
  return {.title = sectionTitle(context, AppLocalizations::of(context).font()),
          .body = ui::Row({
              .crossAxisAlignment = ui::CrossAxisAlignment::start,
              .children = {
                  ui::SizedBox({.width = 92, .child = known ? sampleText(context) : ui::SizedBox::shrink()}),
                  ui::SizedBox({.width = 12}),
                  ui::Expanded({.child = ui::Column({
                                    .mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                    .children = {
                                        family,
                                        ui::SizedBox({.height = 8}),
                                        ui::SizedBox({.height = 32, .child = ui::Row({.children = std::move(sizeRow)})}),
                                        ui::SizedBox({.height = 8}),
                                        ui::SizedBox({.height = 30, .child = ui::Row({.children = std::move(alignRow)})}),
                                    },
                                })}),
              },
          })};
}

// Needs a current face; textSection calls it only when there is one. A set without a colour shows
// the sample in the theme's text colour, and a face without a family falls back to the family name
// it carries itself.
WidgetRef AttributeInspectorState::sampleText(ui::BuildContext& context) {
  const FaceFamilyPtr family = currentFace_->family();
  const std::optional<std::uint32_t> color = attributes().color();
  return ui::Center({.child = ui::Text(std::string(AppLocalizations::of(context).sample()), {
                                           .style = {.color = color ? ui::Color(*color) : ThemeEx::of(context).textColor,
                                                     .fontFamily = family ? family->name() : currentFace_->familyName(),
                                                     .fontSize = 20,
                                                     .fontWeight = currentFace_->bold() ? ui::FontWeight::w700 : ui::FontWeight::w400,
                                                     .fontStyle = currentFace_->italic() ? ui::FontStyle::italic : ui::FontStyle::normal},
                                           .textAlign = ui::TextAlign::center,
                                       })});
}

namespace {

// A square 24 button with a 26 % black background while its choice is on.
WidgetRef toggleButton(const char* icon, double iconSize, std::string debugLabel, bool on, std::function<void()> press) {
  // `on` sets only the background; whether the button reacts depends on `press` alone. A trait
  // button can be on and still pressable, to switch the trait off, while an alignment button that
  // is on comes without a press.
  return ui::Container({
      .decoration = ui::BoxDecoration{.color = on ? kActiveTraitColor : ui::Colors::transparent,
                                      .borderRadius = ui::BorderRadius::circular(4)},
      .width = 24,
      .height = 24,
      .child = MyIconButton({
          .icon = SVGIcon({.name = icon, .size = iconSize}),
          .iconSize = iconSize,
          .padding = ui::EdgeInsets{},
          .onPressed = std::move(press),
          .constraints = ui::BoxConstraints::tight({24, 24}),
          .debugLabel = std::move(debugLabel),
      }),
  });
}

}  // namespace

// Needs a current face, as its family and traits are read right away.
WidgetRef AttributeInspectorState::traitButton(bool bold) {
  const FaceFamilyPtr family = currentFace_->family();
  // One face with the trait is enough, whether plain or combined with the other trait. The exact
  // choice is left to toggleFaceTraits, which changes nothing when the family lacks that
  // combination.
  const bool available = family && (bold ? family->bold() || family->boldItalic() : family->italic() || family->boldItalic());
  std::function<void()> press;
  if (available) {
    press = [this, bold] {
      // Read when pressed and not when built, because a lookup may have replaced the face, even by
      // null, in between.
      if (!currentFace_) return;
      // Flips one trait and keeps the other: the bold button on an italic face asks for bold
      // italic, and pressed again for italic.
      if (bold) toggleFaceTraits(!currentFace_->bold(), currentFace_->italic());
      else toggleFaceTraits(currentFace_->bold(), !currentFace_->italic());
    };
  }
  return toggleButton(bold ? "text-bold" : "text-italic", 12, bold ? "text_bold" : "text_italic",
                      bold ? currentFace_->bold() : currentFace_->italic(), std::move(press));
}

WidgetRef AttributeInspectorState::alignButton(ui::TextAlign align) {
  // Exactly one alignment applies at a time, so the current one has no press: it is left by
  // choosing another, not by switching it off.
  const bool current = text()->align() == align;
  std::function<void()> press;
  if (!current) {
    press = [this, align] {
      // The two empty arguments keep face and size.
      attributes().setText(text()->copyWith(std::nullopt, std::nullopt, align));
      setState();
      ui::unawaited(onTextAttributeChanged(), "AttributeInspector.lookUpFace");
    };
  }
  // For center this gives the icon "paragraph-center-align" and the label "para_align_center".
  const std::string name = alignName(align);
  return toggleButton(("paragraph-" + name + "-align").c_str(), 14, "para_align_" + name, current, std::move(press));
}

}  // namespace folivra
