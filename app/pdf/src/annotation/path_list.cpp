/*
 * Turns strokes between three forms: points relative to a box, "x,y" texts for storage, and
 * coordinates placed in a target rectangle. Raw points enter through fromRawPoints, which moves
 * them to the box's corner, and stored text through unpack, which takes the points as written.
 * Both leave a size beside the strokes, and buildInkList divides by that size to scale them into a
 * rectangle. pack writes only the points, so unpack has to measure the size again.
 */
#include "pdf/src/annotation/path_list.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "base/src/text_util.h"

namespace folivra {

using nlohmann::json;

namespace {

// The whole text must be one number: from_chars takes no leading blank or plus sign, and the check
// on its end pointer refuses leftovers, so "12.5" reads and "12.5pt" does not.
std::optional<double> parseDecimal(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, value);
  // A stored infinity or NaN would be no point a message could carry.
  if (result.ec != std::errc() || result.ptr != end || text.empty() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The first two parts of "x,y[,...]" when both are decimals.
std::optional<ui::Offset> unpackPoint(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(comma + 1);
  // Cuts off whatever follows a second comma: "1,2,3" leaves "2,3" and then "2". Without a second
  // comma, find gives npos and the text stays whole.
  rest = rest.substr(0, rest.find(','));
  auto x = parseDecimal(text.substr(0, comma));
  auto y = parseDecimal(rest);
  if (!x || !y) return std::nullopt;
  return ui::Offset{*x, *y};
}

}  // namespace

ui::Rect boundingBoxOf(const std::vector<Stroke>& strokes) {
  // Starts from the first point and not from a zero rectangle, which would pull the origin into
  // the box: (5,7) and (9,3) give 5,3 to 9,7.
  std::optional<ui::Rect> box;
  for (const Stroke& stroke : strokes) {
    for (const ui::Offset& p : stroke) {
      if (!box) {
        box = ui::Rect{p.dx, p.dy, p.dx, p.dy};
        continue;
      }
      box->left = std::min(box->left, p.dx);
      box->top = std::min(box->top, p.dy);
      box->right = std::max(box->right, p.dx);
      box->bottom = std::max(box->bottom, p.dy);
    }
  }
  return box.value_or(ui::Rect{});
}

PathList PathList::fromRawPoints(const std::vector<Stroke>& rawPaths, std::optional<ui::Rect> box) {
  const ui::Rect frame = box.value_or(boundingBoxOf(rawPaths));
  std::vector<Stroke> paths;
  paths.reserve(rawPaths.size());
  for (const Stroke& raw : rawPaths) {
    Stroke moved;
    moved.reserve(raw.size());
    // With a corner at (10,20), the raw point (12.5,23) becomes (2.5,3). Points outside a given
    // box are not clamped, so they can turn negative or pass the size.
    for (const ui::Offset& p : raw) moved.push_back({p.dx - frame.left, p.dy - frame.top});
    paths.push_back(std::move(moved));
  }
  return PathList(std::move(paths), ui::Size{frame.width(), frame.height()});
}

PathList PathList::unpack(const json& packed) {
  std::vector<Stroke> paths;
  if (packed.is_array()) {
    for (const json& item : packed) {
      if (!item.is_array()) continue;
      Stroke stroke;
      for (const json& point : item) {
        if (!point.is_string()) continue;
        if (auto read = unpackPoint(point.get_ref<const std::string&>())) stroke.push_back(*read);
      }
      // A stroke with no readable point is dropped here, so a result without paths tells the
      // caller that nothing could be read.
      if (!stroke.empty()) paths.push_back(std::move(stroke));
    }
  }
  const ui::Rect box = boundingBoxOf(paths);
  return PathList(std::move(paths), ui::Size{box.width(), box.height()});
}

json PathList::pack() const {
  json packed = json::array();
  for (const Stroke& stroke : paths_) {
    json points = json::array();
    for (const ui::Offset& p : stroke) points.push_back(formatPDFNumber(p.dx) + "," + formatPDFNumber(p.dy));
    packed.push_back(std::move(points));
  }
  return packed;
}

json PathList::buildInkList(const ui::Rect& rect) const {
  json inkList = json::array();
  // A side of no extent (a straight stroke, a lone point) has nothing to
  // scale: its points keep to the middle of the rectangle on that side.
  auto place = [](double at, double extent, double start, double length) {
    // For a rectangle from 100 with length 40 and an extent of 10, a point at 5 lands on 100 + 5 *
    // 40 / 10 = 120. The test on the extent also keeps the division from meeting zero.
    return extent > 0 ? start + at * length / extent : start + length / 2;
  };
  for (const Stroke& stroke : paths_) {
    json points = json::array();
    for (const ui::Offset& p : stroke) {
      points.push_back(json::array({place(p.dx, size_.width, rect.left, rect.width()),
                                    place(p.dy, size_.height, rect.top, rect.height())}));
    }
    inkList.push_back(std::move(points));
  }
  return inkList;
}

std::string PathList::toString() const {
  std::string text;
  for (const Stroke& stroke : paths_) {
    for (const ui::Offset& p : stroke) text += "(" + formatNumber(p.dx) + "," + formatNumber(p.dy) + ")";
    text += "\n";
  }
  return text;
}

}  // namespace folivra
