#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ui/painting/geometry.h"

namespace folivra {

using Stroke = std::vector<ui::Offset>;

// Strokes measured in a box, with the box's size: drawn once, placed into any
// rectangle as an ink list, and packed as text for storage. Immutable.
class PathList {
 public:
  PathList() = default;
  PathList(std::vector<Stroke> paths, ui::Size size) : paths_(std::move(paths)), size_(size) {}

  // The raw points moved by minus the box's left-top corner, measured in the
  // box; without a box, in the points' bounding box.
  static PathList fromRawPoints(const std::vector<Stroke>& rawPaths, std::optional<ui::Rect> box = std::nullopt);
  // The packed form back: points that do not read are skipped, strokes left
  // empty dropped; the size is the bounding box's of the points read.
  static PathList unpack(const nlohmann::json& packed);

  const std::vector<Stroke>& paths() const { return paths_; }
  ui::Size size() const { return size_; }

  // One list of "x,y" texts per stroke ("12.5,3.0"); the size is not kept.
  nlohmann::json pack() const;
  // The strokes scaled into `rect`, each axis on its own, as an "InkList";
  // on a side the size has no extent, the points lie in the rect's middle.
  nlohmann::json buildInkList(const ui::Rect& rect) const;

  // "(0.0,0.0)(12.5,3.0)\n" per stroke, for log lines.
  std::string toString() const;

 private:
  std::vector<Stroke> paths_;
  ui::Size size_;
};

// The box of every point of the strokes; the zero rectangle when there is none.
ui::Rect boundingBoxOf(const std::vector<Stroke>& strokes);

}  // namespace folivra
