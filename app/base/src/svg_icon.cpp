#include "base/src/svg_icon.h"

#include <memory>
#include <unordered_map>

#include "base/src/logger.h"
#include "ui/animation/animation_controller.h"
#include "ui/material/theme.h"
#include "ui/painting/svg_picture.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/ticker_provider.h"

namespace folivra {

namespace {

std::string& assetsFolder() {
  static std::string folder = "data";
  return folder;
}

// Parsed icons by name, kept for the run: screens build the same few dozen
// icons over and over. Only loaded pictures are kept, so a missing file
// warns on every build that asks for it.
std::shared_ptr<const ui::SvgPicture> loadIcon(const std::string& name) {
  static std::unordered_map<std::string, std::shared_ptr<const ui::SvgPicture>> cache;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  std::string error;
  auto picture = ui::SvgPicture::load(SVGIcon::filePath(name), &error);
  if (!picture) {
    Logger::warn("[SVGIcon] 图标缺失: " + name + " (" + error + ")");
    return nullptr;
  }
  cache.emplace(name, picture);
  return picture;
}

class SVGIconState : public ui::TickerProviderStateMixin<ui::State<SVGIcon>> {
 public:
  void dispose() override { fade_.reset(); }

  ui::WidgetRef build(ui::BuildContext& context) override {
    resolve(resolveSVGIconLook(widget().args, ui::Theme::of(context)));
    auto picture = loadIcon(widget().args.name);
    if (!picture) return ui::SizedBox({.width = size_, .height = size_});
    ui::WidgetRef image =
        ui::SvgImage({.picture = picture, .width = size_, .height = size_, .color = drawnColor()});
    if (!widget().args.matchTextDirection || ui::Directionality::of(context) != ui::TextDirection::rtl)
      return image;
    return ui::Transform(
        {.transform = ui::Matrix4::scaling(-1, 1), .alignment = ui::Alignment::center(), .child = image});
  }

 private:
  void resolve(const SVGIconLook& look) {
    size_ = look.size;
    if (firstResolution_) {
      firstResolution_ = false;
      from_ = to_ = look.color;
      return;
    }
    if (look.color == to_) return;
    from_ = to_;
    to_ = look.color;
    resolving_ = true;
    fade().forward(0.0);
    resolving_ = false;
  }

  ui::Color drawnColor() const { return fade_ ? ui::Color::lerp(from_, to_, fade_->value()) : to_; }

  // Made on first use, with the icon's duration at that moment.
  ui::AnimationController& fade() {
    if (!fade_) {
      fade_ = std::make_unique<ui::AnimationController>(
          ui::AnimationController::Args{.duration = widget().args.duration, .vsync = this});
      fade_->addListener([this] {
        if (!resolving_) setState();
      });
    }
    return *fade_;
  }

  double size_ = 16;
  bool firstResolution_ = true;
  bool resolving_ = false;
  ui::Color from_, to_;
  std::unique_ptr<ui::AnimationController> fade_;
};

}  // namespace

std::unique_ptr<ui::StateBase> SVGIcon::createState() const { return std::make_unique<SVGIconState>(); }

void SVGIcon::setAssetsFolder(std::string folder) { assetsFolder() = std::move(folder); }

std::string SVGIcon::filePath(const std::string& name) {
  return assetsFolder() + "/assets/icons/bold/" + name + ".svg";
}

SVGIconLook resolveSVGIconLook(const SVGIcon::Args& args, const ui::ThemeData& theme) {
  // The toolkit's icon theme always has a size and a colour and no opacity
  // of its own, so the fallbacks to 16, black and 1 never apply here.
  SVGIconLook look{.size = args.size.value_or(theme.iconTheme.size)};
  double opacity = args.dimmed ? 0.8 : 1.0;
  if (args.enabled) opacity = args.opacity.value_or(opacity);
  else opacity = args.disabledOpacity.value_or(opacity / 2);
  look.color = args.color.value_or(theme.iconTheme.color);
  if (opacity != 1.0) look.color = look.color.withOpacity(look.color.opacity() * opacity);
  if (args.selected && args.enabled) look.color = args.selectedColor.value_or(theme.toggleableActiveColor());
  return look;
}

}  // namespace folivra
