/*
 * Draws a path as two tags side by side, the file name on the left and its folder on the right.
 * The path is first split at its last separator, then both parts go through the same helper, so
 * the tags share height, padding and one-line text and differ in colours, font size, rounded
 * corners and widest size.
 */
#include "controls/url_widget.h"

#include <algorithm>

#include "theme.h"
#include "ui/widgets/basic.h"

namespace folivra {

namespace {

ui::WidgetRef segment(const std::string& text, ui::TextStyle style, ui::Color background, ui::BorderRadius corners,
                      double minWidth, double maxWidth) {
  // The cap is never below minWidth, so the constraints stay valid: a maxWidth of 60 with a
  // minWidth of 100 gives a tag exactly 100 wide.
  return ui::Container({
      .alignment = ui::Alignment::center(),
      .padding = ui::EdgeInsets::symmetric(8, 4),
      .decoration = ui::BoxDecoration{.color = background, .borderRadius = corners},
      .height = 28,
      .constraints = ui::BoxConstraints{.minWidth = minWidth, .maxWidth = std::max(minWidth, maxWidth)},
      .child = ui::Text(text, {.style = std::move(style), .textAlign = ui::TextAlign::center,
                               .softWrap = false, .overflow = ui::TextOverflow::ellipsis, .maxLines = 1}),
  });
}

}  // namespace

// Cuts at the last separator of either kind: "/docs/a.pdf" gives "a.pdf" and "/docs", while
// "/docs/" gives an empty name and "/docs".
URLWidget::Parts URLWidget::split(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  if (cut == std::string::npos) return {path, "."};
  // The root's own separator stays with it: "/a.pdf" lies in "/".
  return {path.substr(cut + 1), path.substr(0, cut == 0 ? 1 : cut)};
}

ui::WidgetRef URLWidget::build(ui::BuildContext&) const {
  const Parts parts = split(args.path);
  const ui::Radius round = ui::Radius::circular(4);
  return ui::Row({
      .mainAxisAlignment = ui::MainAxisAlignment::center,
      .mainAxisSize = ui::MainAxisSize::min,
      .children = {
          segment(parts.name, {.color = ui::Color(0x73000000), .fontSize = 13}, Greys::g350,
                  ui::BorderRadius::horizontal(round, ui::Radius{}), 100, 200),
          segment(parts.directory, {.color = Greys::g50, .fontSize = 12}, Greys::g500,
                  ui::BorderRadius::horizontal(ui::Radius{}, round), 100, args.maxWidth),
      },
  });
}

}  // namespace folivra
