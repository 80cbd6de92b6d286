#include "host/os/linux/qt_menu_presenter.h"

#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeySequence>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "host/os/linux/menu_direction_style.h"

namespace gui {
namespace {

QString toQString(const std::string& text) { return QString::fromStdString(text); }

// Qt's keys for the shortcut codes of keys without a character.
constexpr Qt::Key kSpecialKeys[] = {
    Qt::Key_unknown,                                                                  // no code 0
    Qt::Key_F1,      Qt::Key_F2,     Qt::Key_F3,      Qt::Key_F4,   Qt::Key_F5,     Qt::Key_F6,
    Qt::Key_F7,      Qt::Key_F8,     Qt::Key_F9,      Qt::Key_F10,  Qt::Key_F11,    Qt::Key_F12,
    Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Up,    Qt::Key_Down, Qt::Key_Left,   Qt::Key_Right,
    Qt::Key_Insert,  Qt::Key_unknown, Qt::Key_Home,   Qt::Key_unknown, Qt::Key_End, Qt::Key_PageUp,
    Qt::Key_PageDown,
};

// The command's shortcut as Qt names keys; empty without one.
QKeySequence MenuShortcut(const NativeMenuItem& item) {
  QKeyCombination key(Qt::Key_unknown);
  const QString label = toQString(item.keyEquivalent);
  if (item.specialKey > 0 && item.specialKey < static_cast<int>(std::size(kSpecialKeys))) {
    key = QKeyCombination(kSpecialKeys[item.specialKey]);
  } else if (label == "numpad add") {
    key = QKeyCombination(Qt::KeypadModifier, Qt::Key_Plus);
  } else if (label == "numpad subtract") {
    key = QKeyCombination(Qt::KeypadModifier, Qt::Key_Minus);
  } else if (label.size() == 1) {
    // Qt's code of a character key is its character, letters in upper case.
    key = QKeyCombination(static_cast<Qt::Key>(label.front().toUpper().unicode()));
  } else if (!label.isEmpty()) {
    const QKeySequence named = QKeySequence::fromString(label, QKeySequence::PortableText);
    if (named.count() == 1) key = named[0];
  }
  if (key.key() == Qt::Key_unknown) return {};
  Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
  if (item.keyModifiers & 1) modifiers |= Qt::MetaModifier;
  if (item.keyModifiers & 2) modifiers |= Qt::ShiftModifier;
  if (item.keyModifiers & 4) modifiers |= Qt::AltModifier;
  if (item.keyModifiers & 8) modifiers |= Qt::ControlModifier;
  return QKeySequence(QKeyCombination(modifiers, key.key()));
}

// Swallows the shortcut events of the menus' commands.
class MenuShortcutSwallower final : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Shortcut; }
};

// Passes a press that closes the menus on to the window of ours under it,
// so that a click on a tab or a button there works at once: Qt passes such a
// press on only to widgets, and the program's windows are not widgets. The
// window has the press before the menu closes, so a control that opened the
// menu can tell that press from one that opens it again. The rest of the
// click, which Qt still gives the menu's window, follows it there.
class ClosingPressPasser final : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress && qobject_cast<QMenu*>(watched)) {
      passPress(static_cast<QMouseEvent&>(*event));
      return false;
    }
    if (!pressed_ || !watched->isWindowType()) return false;
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonRelease) return false;
    const auto& mouse = static_cast<QMouseEvent&>(*event);
    const bool clickEnds = event->type() == QEvent::MouseButtonRelease && !(mouse.buttons() & button_);
    if (watched == pressed_) {
      if (clickEnds) stopFollowing();
      return false;
    }
    sendTo(*pressed_, mouse, event->type());
    if (clickEnds) stopFollowing();
    return true;
  }

 private:
  void passPress(const QMouseEvent& press) {
    const QPoint at = press.globalPosition().toPoint();
    // Over a menu the press stays with it; over a widget Qt passes it on.
    if (QApplication::widgetAt(at)) return;
    QWindow* under = QGuiApplication::topLevelAt(at);
    if (!under) return;
    pressed_ = under;
    button_ = press.button();
    qApp->installEventFilter(this);
    sendTo(*under, press, QEvent::MouseButtonPress);
  }

  static void sendTo(QWindow& window, const QMouseEvent& mouse, QEvent::Type type) {
    const QPointF local = window.mapFromGlobal(mouse.globalPosition());
    QMouseEvent passed(type, local, local, mouse.globalPosition(), mouse.button(), mouse.buttons(),
                       mouse.modifiers(), mouse.pointingDevice());
    QCoreApplication::sendEvent(&window, &passed);
  }

  void stopFollowing() {
    qApp->removeEventFilter(this);
    pressed_ = nullptr;
  }

  QPointer<QWindow> pressed_;
  Qt::MouseButton button_ = Qt::NoButton;
};

// What every menu and submenu of one request is given.
struct MenuSetup {
  Qt::LayoutDirection direction;
  QStyle& style;
  QObject& shortcutSwallower;
  QObject& closingPressPasser;
};

void AddCommand(QMenu& menu, const NativeMenuItem& item, const MenuSetup& setup) {
  QAction* action = menu.addAction(toQString(item.label));
  // The shortcut is only a label in the menu's shortcut column: the window's
  // own key handling runs the command. While a menu is open it takes the
  // keys, and a shortcut pressed then chooses nothing. The narrowest context
  // and the swallowed shortcut events keep the action from ever running the
  // command as well, or from the menu.
  action->setShortcut(MenuShortcut(item));
  action->setShortcutContext(Qt::WidgetShortcut);
  action->setShortcutVisibleInContextMenu(true);
  action->installEventFilter(&setup.shortcutSwallower);
  action->setData(toQString(item.intent));
  action->setEnabled(item.enabled);
  // Styles draw an empty box beside every checkable action: only checked ones are.
  action->setCheckable(item.checked);
  action->setChecked(item.checked);
  if (!item.labelFontName.empty()) {
    QFont font = menu.font();
    font.setFamilies({toQString(item.labelFontName)});
    action->setFont(font);
  }
}

void AddItems(QMenu& menu, const std::vector<NativeMenuItem>& items, const MenuSetup& setup) {
  menu.setLayoutDirection(setup.direction);
  menu.setStyle(&setup.style);
  menu.installEventFilter(&setup.closingPressPasser);
  for (const NativeMenuItem& item : items) {
    switch (item.kind) {
      case NativeMenuItem::Kind::divider:
        menu.addSeparator();
        break;
      case NativeMenuItem::Kind::submenu: {
        QMenu* submenu = menu.addMenu(toQString(item.label));
        AddItems(*submenu, item.items, setup);
        // A submenu without entries would open onto nothing.
        submenu->menuAction()->setEnabled(!item.items.empty());
        break;
      }
      case NativeMenuItem::Kind::command:
        AddCommand(menu, item, setup);
        break;
    }
  }
}

// Where a menu opens so that it runs from the point in its own direction: a
// right-to-left menu ends at the point, unless that leaves the screen on the
// left, where it starts at the point as a left-to-right one does.
QPoint MenuOrigin(QMenu& menu, QPoint point) {
  if (!menu.isRightToLeft()) return point;
  const QScreen* screen = QGuiApplication::screenAt(point);
  if (!screen) screen = QGuiApplication::primaryScreen();
  const int left = point.x() - menu.sizeHint().width();
  if (screen && left < screen->availableGeometry().left()) return point;
  return {left, point.y()};
}

}  // namespace

class QtMenuPresenter::OpenMenus {
 public:
  ~OpenMenus() {
    for (const QPointer<QMenu>& menu : menus_) {
      if (!menu) continue;
      menu->disconnect();
      delete menu.data();
    }
  }

  void add(QMenu* menu) {
    std::erase_if(menus_, [](const QPointer<QMenu>& open) { return open.isNull(); });
    menus_.emplace_back(menu);
  }

  // What every menu is given: it outlives them, as the menus go first.
  MenuSetup setup(bool rightToLeft) {
    return {rightToLeft ? Qt::RightToLeft : Qt::LeftToRight, style_, shortcutSwallower_, closingPressPasser_};
  }

 private:
  MenuDirectionStyle style_;
  MenuShortcutSwallower shortcutSwallower_;
  ClosingPressPasser closingPressPasser_;
  std::vector<QPointer<QMenu>> menus_;
};

QtMenuPresenter::QtMenuPresenter() : open_(std::make_unique<OpenMenus>()) {}

QtMenuPresenter::~QtMenuPresenter() = default;

void QtMenuPresenter::show(const NativeMenu& menu, Point screenPosition,
                           std::function<void(std::string intent)> done) {
  auto* popup = new QMenu;
  AddItems(*popup, menu.items, open_->setup(menu.rightToLeft));
  open_->add(popup);

  auto answer = std::make_shared<std::function<void(std::string)>>(std::move(done));
  auto finish = [popup, answer](std::string intent) {
    if (!*answer) return;
    const auto reply = std::exchange(*answer, nullptr);
    popup->hide();
    // The menu may be inside its own signal.
    popup->deleteLater();
    reply(std::move(intent));
  };
  // Emitted for the commands of submenus too.
  QObject::connect(popup, &QMenu::triggered, popup,
                   [finish](QAction* action) { finish(action->data().toString().toStdString()); });
  // A chosen command hides the menu before it triggers, in the same turn of
  // the loop: the menu counts as dismissed only once that turn is over.
  QObject::connect(popup, &QMenu::aboutToHide, popup, [popup, finish] {
    const auto dismissed = [finish] { finish({}); };
    QMetaObject::invokeMethod(popup, dismissed, Qt::QueuedConnection);
  });
  popup->popup(MenuOrigin(*popup, QPoint(int(screenPosition.x), int(screenPosition.y))));
}

}  // namespace gui
