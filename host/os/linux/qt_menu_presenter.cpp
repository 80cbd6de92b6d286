#include "host/os/linux/qt_menu_presenter.h"

#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtGui/QFont>
#include <QtWidgets/QMenu>
#include <memory>
#include <utility>
#include <vector>

namespace gui {
namespace {

QString toQString(const std::string& text) { return QString::fromStdString(text); }

void AddCommand(QMenu& menu, const NativeMenuItem& item) {
  QAction* action = menu.addAction(toQString(item.label));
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

void AddItems(QMenu& menu, const std::vector<NativeMenuItem>& items) {
  for (const NativeMenuItem& item : items) {
    switch (item.kind) {
      case NativeMenuItem::Kind::divider:
        menu.addSeparator();
        break;
      case NativeMenuItem::Kind::submenu: {
        QMenu* submenu = menu.addMenu(toQString(item.label));
        AddItems(*submenu, item.items);
        // A submenu without entries would open onto nothing.
        submenu->menuAction()->setEnabled(!item.items.empty());
        break;
      }
      case NativeMenuItem::Kind::command:
        AddCommand(menu, item);
        break;
    }
  }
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

 private:
  std::vector<QPointer<QMenu>> menus_;
};

QtMenuPresenter::QtMenuPresenter() : open_(std::make_unique<OpenMenus>()) {}

QtMenuPresenter::~QtMenuPresenter() = default;

void QtMenuPresenter::show(const NativeMenu& menu, Point screenPosition,
                           std::function<void(std::string intent)> done) {
  auto* popup = new QMenu;
  AddItems(*popup, menu.items);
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
  popup->popup(QPoint(int(screenPosition.x), int(screenPosition.y)));
}

}  // namespace gui
