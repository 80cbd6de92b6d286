#include "host/os/linux/menu_direction_style.h"

#include <QtGui/QPainter>
#include <QtWidgets/QStyleOption>

namespace gui {

void MenuDirectionStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const {
  const Qt::LayoutDirection before = painter->layoutDirection();
  if (option) painter->setLayoutDirection(option->direction);
  const auto* item = element == CE_MenuItem ? qstyleoption_cast<const QStyleOptionMenuItem*>(option) : nullptr;
  const qsizetype tab = item ? item->text.indexOf('\t') : -1;
  if (tab >= 0 && item->direction == Qt::RightToLeft) {
    // A shortcut reads left to right in every language: unisolated, a
    // right-to-left line would show "Ctrl+," as ",Ctrl+".
    QStyleOptionMenuItem isolated(*item);
    isolated.text.insert(tab + 1, QChar(0x2066));  // left-to-right isolate
    isolated.text.append(QChar(0x2069));           // its end
    QProxyStyle::drawControl(element, &isolated, painter, widget);
  } else {
    QProxyStyle::drawControl(element, option, painter, widget);
  }
  painter->setLayoutDirection(before);
}

}  // namespace gui
