#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ui/painting/color.h"

namespace folivra {

// One built-in stamp: a rounded frame with a label, whose appearance the
// application writes itself.
struct StampIconData {
  std::string name;   // the stamp's "Name"
  std::string label;  // printed on it
  double width = 0;   // in points; also the appearance's box
  double height = 0;
  ui::Color strokeColor{0xFF406C1D};
  ui::Color fillColor{0xFFF2F7EA};

  // The normal appearance record, {"N": {...}}, with the box [0, 0, width, height].
  nlohmann::json appearance() const;
  // The content stream of the frame and the label.
  std::string rectangleStream() const;
  // The rounded frame's path, one operator a line.
  std::string rectanglePath() const;
};

// The five built-in stamps, in the order the stamp panel shows them.
namespace StampIcons {
const StampIconData& draft();
const StampIconData& approved();
const StampIconData& notApproved();
const StampIconData& expired();
const StampIconData& sold();
const std::vector<StampIconData>& all();
// The icon of exactly that name (case matters); null for any other.
const StampIconData* find(const std::string& name);
}  // namespace StampIcons

}  // namespace folivra
