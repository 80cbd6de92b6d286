#include "controls/container_views/scroll_into_view.h"

#include <algorithm>

namespace folivra {

bool RowInViewport::isOnScreen() const {
  return std::min(maxScrollExtent, trail()) <= pixels && pixels <= std::max(minScrollExtent, lead());
}

std::optional<double> RowInViewport::scrollTarget() const {
  if (isOnScreen()) return std::nullopt;
  double lo = std::max(minScrollExtent, lead() - kScrollIntoViewMargin);
  double hi = std::min(maxScrollExtent, trail() + kScrollIntoViewMargin);
  return pixels < hi ? hi : lo;
}

}  // namespace folivra
