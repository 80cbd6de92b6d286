#include "host/os/linux/menu_direction_style.h"

#include <QtGui/QPainter>
#include <QtWidgets/QStyleOption>

namespace gui {

void MenuDirectionStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const {
  const Qt::LayoutDirection before = painter->layoutDirection();
  if (option) painter->setLayoutDirection(option->direction);
  QProxyStyle::drawControl(element, option, painter, widget);
  painter->setLayoutDirection(before);
}

}  // namespace gui
