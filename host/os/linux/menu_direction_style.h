#pragma once

#include <QtWidgets/QProxyStyle>

namespace gui {

// The application's style, drawing each control in its widget's direction.
// Styles mirror a menu's rows by the menu's own direction but align its
// texts by the painter's, which Qt takes from the application: a
// right-to-left menu in a left-to-right application would draw its labels
// in a ragged column at the left and its shortcuts against the left border.
// Shortcuts keep their left-to-right order in a right-to-left menu.
class MenuDirectionStyle final : public QProxyStyle {
 public:
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
};

}  // namespace gui
