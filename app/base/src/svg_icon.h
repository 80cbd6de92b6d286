#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "ui/foundation/event_loop.h"
#include "ui/material/theme_data.h"
#include "ui/widgets/framework.h"

namespace folivra {

// An icon of the application's set: the SVG file named after it in
// "assets/icons/bold/", tinted with one colour that fades when it changes.
class SVGIcon : public ui::StatefulWidget {
 public:
  struct Args {
    ui::Key key;
    std::string name;
    ui::Duration duration = std::chrono::milliseconds(800);
    std::optional<ui::Color> color;  // unset: the icon theme's colour
    bool enabled = true;
    std::optional<double> opacity;          // replaces the computed one when enabled
    std::optional<double> disabledOpacity;  // unset: half the computed one
    bool selected = false;
    std::optional<ui::Color> selectedColor;  // unset: the theme's toggleable colour
    std::optional<double> size;              // unset: the icon theme's size
    bool dimmed = false;
    // Drawn mirrored in right-to-left text: an arrow that points along the
    // reading direction, such as "next" or a collapsed branch.
    bool matchTextDirection = false;
  };
  explicit SVGIcon(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;

  // The folder holding "assets/" (the program's data folder); set once at
  // start-up before any icon is built.
  static void setAssetsFolder(std::string folder);
  // The file of the icon `name`.
  static std::string filePath(const std::string& name);
};

struct SVGIconLook {
  double size = 16;
  ui::Color color;
  friend bool operator==(const SVGIconLook&, const SVGIconLook&) = default;
};

// The size and target colour of an icon in `theme`, before any fade.
SVGIconLook resolveSVGIconLook(const SVGIcon::Args& args, const ui::ThemeData& theme);

}  // namespace folivra
