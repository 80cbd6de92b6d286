#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtGui/QFontInfo>
#include <QtGui/QFontMetricsF>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <nlohmann/json.hpp>
#include <fstream>

#include "host/core/native_menu_json.h"
#include "host/os/linux/qt_menu_presenter.h"
#include "host/os/linux/test_input.h"
#include "test_application.h"
#include "test_paths.h"
#include "ui/painting/text_painter.h"

namespace gui {
namespace {

constexpr const char* kMenu = R"({"strId": "", "label": "", "isContextMenu": true, "items": [
  {"label": "Copy", "intent": "EditCopyIntent", "keyEquivalent": "c", "keyModifiers": 8},
  {"isDivider": true},
  {"label": "Paste", "intent": "EditPasteIntent", "enabled": false},
  {"label": "Show Grid", "intent": "ViewGridIntent", "checked": true},
  {"submenu": {"strId": "font", "label": "Font", "isContextMenu": false, "items": [
    {"label": "Serif", "labelFontName": "Serif", "intent": "Serif"}]}},
  {"submenu": {"strId": "recent", "label": "Recent", "isContextMenu": false, "items": []}}
]})";

class QtMenuPresenterTest : public ::testing::Test {
 protected:
  // Opens the menu and gives the one on screen.
  QMenu* open(MenuPresenter& menus) {
    menus.show(ParseNativeMenu(nlohmann::json::parse(kMenu)), {30.9, 40.2},
               [this](std::string intent) { answers.push_back(std::move(intent)); });
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }
  // Runs what the menu left to the loop: its answer, then its deletion.
  static void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Releases the mouse over an action, as the user's choice does.
  static void click(QMenu* menu, QAction* action) {
    const QPointF at = menu->actionGeometry(action).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, at, menu->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(menu, &event);
    }
  }

  TestApplication<QApplication> application;
  QtMenuPresenter presenter;
  std::vector<std::string> answers;
};

TEST_F(QtMenuPresenterTest, BuildsTheMenuAtThePoint) {
  QMenu* menu = open(presenter);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->pos(), QPoint(30, 40));
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 6);

  EXPECT_EQ(actions[0]->text(), "Copy");
  EXPECT_TRUE(actions[0]->isEnabled());
  EXPECT_FALSE(actions[0]->isCheckable());
  EXPECT_TRUE(actions[1]->isSeparator());
  EXPECT_EQ(actions[2]->text(), "Paste");
  EXPECT_FALSE(actions[2]->isEnabled());
  EXPECT_TRUE(actions[3]->isCheckable());
  EXPECT_TRUE(actions[3]->isChecked());

  ASSERT_NE(actions[4]->menu(), nullptr);
  EXPECT_EQ(actions[4]->text(), "Font");
  EXPECT_TRUE(actions[4]->isEnabled());
  const QList<QAction*> fonts = actions[4]->menu()->actions();
  ASSERT_EQ(fonts.size(), 1);
  EXPECT_EQ(fonts[0]->font().families().value(0), "Serif");
  EXPECT_NE(actions[0]->font().families().value(0), "Serif");

  // An empty submenu is greyed: it cannot be opened.
  ASSERT_NE(actions[5]->menu(), nullptr);
  EXPECT_EQ(actions[5]->text(), "Recent");
  EXPECT_FALSE(actions[5]->isEnabled());
}

// Text the toolkit laid out at the pixel size of the menu's font leaves the
// menu its own point size: a menu drawn at the toolkit's would cut its labels
// short, in every language.
TEST_F(QtMenuPresenterTest, LabelsKeepTheirSizeAfterTheToolkitLaidOutText) {
  const QFont applicationFont = QApplication::font();
  QFont menuFont = applicationFont;
  // A point size the screen turns into whole pixels, as 9 points at 96 dpi
  // become 12: only then do the menu's font and the toolkit's ask for the
  // same pixel size.
  const int pixels = 19;
  const double dpi = QApplication::primaryScreen()->logicalDotsPerInchY();
  menuFont.setPointSizeF(pixels * 72.0 / dpi);
  QApplication::setFont(menuFont);
  ASSERT_NE(menuFont.pointSizeF(), pixels) << "the screen counts points as more than a pixel";
  // The toolkit's text comes first, as the window's does in the program,
  // before anything loaded the menu's font.
  ui::TextPainter toolkitText(ui::TextSpan{"Preferences Check for Updates", {.fontSize = double(pixels)}});
  toolkitText.layout();
  ASSERT_EQ(QFontInfo(menuFont).pixelSize(), pixels);

  const std::vector<std::string> labels = {"Preferences…", "Nach Updates suchen", "Проверить наличие обновлений",
                                           "التحقق من وجود تحديثات", "检查更新", "Vérifier les mises à jour"};
  NativeMenu described;
  for (const std::string& label : labels) described.items.push_back({.label = label, .intent = label});
  presenter.show(described, {30, 40}, [](std::string) {});
  QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_TRUE(menu);
  for (QAction* action : menu->actions()) {
    const QFont font = action->font().resolve(menu->font());
    // Within the rounding of its pixel size.
    EXPECT_NEAR(QFontInfo(font).pointSizeF(), menuFont.pointSizeF(), 0.5) << action->text().toStdString();
    // Styles draw a label at the point size the font tells.
    QFont drawn = font;
    drawn.setPointSizeF(QFontInfo(font).pointSizeF());
    EXPECT_LT(QFontMetricsF(drawn).horizontalAdvance(action->text()), menu->actionGeometry(action).width())
        << action->text().toStdString();
  }
  menu->hide();
  settle();
  QApplication::setFont(applicationFont);
}

TEST_F(QtMenuPresenterTest, CommandsShowTheirShortcuts) {
  presenter.show(ParseNativeMenu(nlohmann::json::parse(R"({"strId": "", "label": "", "items": [
    {"label": "Copy", "intent": "A", "keyEquivalent": "c", "keyModifiers": 8},
    {"label": "Compress", "intent": "B", "keyEquivalent": "c", "keyModifiers": 10},
    {"label": "Zoom In", "intent": "C", "keyEquivalent": "numpad add", "keyModifiers": 8},
    {"label": "Next Page", "intent": "D", "specialKey": 25, "keyModifiers": 0},
    {"label": "Preferences", "intent": "E", "keyEquivalent": ",", "keyModifiers": 8},
    {"label": "Home", "intent": "F", "specialKey": 21, "keyModifiers": 4},
    {"label": "Plain", "intent": "G"},
    {"label": "Unknown code", "intent": "H", "specialKey": 20, "keyModifiers": 8}]})")),
                 {30, 40}, [this](std::string intent) { answers.push_back(std::move(intent)); });
  QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  const std::vector<QString> shortcuts = {"Ctrl+C", "Ctrl+Shift+C", "Ctrl+Num++", "PgDown", "Ctrl+,", "Alt+Home", "", ""};
  ASSERT_EQ(menu->actions().size(), static_cast<qsizetype>(shortcuts.size()));
  for (std::size_t i = 0; i < shortcuts.size(); ++i) {
    QAction* action = menu->actions()[static_cast<qsizetype>(i)];
    EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), shortcuts[i]) << action->text().toStdString();
    EXPECT_TRUE(action->isShortcutVisibleInContextMenu());
  }
  menu->hide();
  settle();
}

// Where each row of the drawn menu that holds an enabled command has ink:
// its leftmost and rightmost dark pixel, and the menu's width.
struct RowInk {
  int first;
  int last;
  int width;
};

void AddRowInk(QMenu& menu, std::vector<RowInk>& rows) {
  menu.ensurePolished();
  menu.adjustSize();
  const QImage image = menu.grab().toImage();
  const qreal scale = image.devicePixelRatio();
  for (QAction* action : menu.actions()) {
    if (action->isSeparator() || !action->isEnabled() || action->menu()) continue;
    const QRect row = menu.actionGeometry(action);
    int first = image.width(), last = -1;
    for (int y = int(row.top() * scale); y < int((row.bottom() + 1) * scale); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (qGray(image.pixel(x, y)) >= 128) continue;
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
    rows.push_back({int(first / scale), int(last / scale), menu.width()});
  }
}

// A right-to-left menu draws as the mirror of the left-to-right one, in a
// left-to-right application: labels end one margin from the right edge and
// shortcuts keep their margin from the left edge, in submenus too.
TEST_F(QtMenuPresenterTest, ARightToLeftMenuIsLaidOutFromTheRight) {
  constexpr const char* kCommands = R"({"strId": "", "label": "", "items": [
    {"label": "Open", "intent": "A", "keyEquivalent": "o", "keyModifiers": 8},
    {"label": "Close Tabs to the Right", "intent": "B"},
    {"label": "Quit", "intent": "C"},
    {"submenu": {"strId": "more", "label": "More", "items": [
      {"label": "Mark All as Read", "intent": "D", "keyEquivalent": "r", "keyModifiers": 10},
      {"label": "Up", "intent": "E"}]}}]})";
  std::vector<RowInk> drawn[2];
  for (const bool rightToLeft : {false, true}) {
    nlohmann::json packed = nlohmann::json::parse(kCommands);
    if (rightToLeft) packed["rightToLeft"] = true;
    presenter.show(ParseNativeMenu(packed), {400, 40}, [](std::string) {});
    QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->isRightToLeft(), rightToLeft);
    QMenu* submenu = menu->actions()[3]->menu();
    EXPECT_EQ(submenu->isRightToLeft(), rightToLeft) << "submenus too";
    AddRowInk(*menu, drawn[rightToLeft]);
    AddRowInk(*submenu, drawn[rightToLeft]);
    menu->hide();
    settle();
  }
  ASSERT_EQ(drawn[0].size(), 5u);
  ASSERT_EQ(drawn[1].size(), 5u);
  for (std::size_t row = 0; row < drawn[0].size(); ++row) {
    const RowInk& ltr = drawn[0][row];
    const RowInk& rtl = drawn[1][row];
    ASSERT_EQ(ltr.width, rtl.width) << "row " << row;
    EXPECT_GT(ltr.first, 4) << "row " << row << " keeps a margin";
    EXPECT_NEAR(rtl.first, rtl.width - 1 - ltr.last, 2) << "row " << row;
    EXPECT_NEAR(rtl.last, rtl.width - 1 - ltr.first, 2) << "row " << row;
  }
}

// "Ctrl+," at the left of a right-to-left menu's row reads "Ctrl+,", not
// ",Ctrl+": the tall "C" comes first, the low comma last.
TEST_F(QtMenuPresenterTest, AShortcutReadsLeftToRightInARightToLeftMenu) {
  presenter.show(ParseNativeMenu(nlohmann::json::parse(R"({"strId": "", "label": "", "rightToLeft": true, "items": [
    {"label": "Preferences", "intent": "A", "keyEquivalent": ",", "keyModifiers": 8}]})")),
                 {400, 40}, [](std::string) {});
  QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_TRUE(menu);
  const QImage image = menu->grab().toImage();
  const QRect row = menu->actionGeometry(menu->actions()[0]);
  // The top and bottom of a column's ink in the row.
  const auto inkRows = [&](int x) {
    int top = row.bottom() + 1, bottom = row.top() - 1;
    for (int y = row.top(); y <= row.bottom(); ++y) {
      if (qGray(image.pixel(x, y)) >= 128) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
    return std::pair{top, bottom};
  };
  // The shortcut: the first run of ink from the left, up to a wide gap.
  int start = row.left() + 2;  // inside the menu's frame
  while (start < row.right() && inkRows(start).first > row.bottom()) ++start;
  int end = start, blank = 0;
  for (int x = start; x <= row.right() && blank < 8; ++x) {
    if (inkRows(x).first <= row.bottom()) end = x, blank = 0;
    else ++blank;
  }
  ASSERT_GT(end - start, 10) << "a shortcut is drawn at the left";
  const auto [firstTop, firstBottom] = inkRows(start);
  const auto [lastTop, lastBottom] = inkRows(end);
  EXPECT_GT(firstBottom - firstTop, 2 * (lastBottom - lastTop)) << "from " << start << " to " << end;
  EXPECT_GT(lastBottom, firstBottom - 2) << "the comma reaches the baseline";
  menu->hide();
  settle();
}

// The window runs a shortcut's command: the menu only shows the shortcut,
// and neither a press while it is open nor a shortcut event chooses there.
TEST_F(QtMenuPresenterTest, AShortcutChoosesNothingInTheMenu) {
  QPointer<QMenu> menu = open(presenter);
  ASSERT_TRUE(menu);
  QAction* copy = menu->actions()[0];
  ASSERT_EQ(copy->shortcut(), QKeySequence("Ctrl+C"));
  QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, "c");
  QCoreApplication::sendEvent(menu, &press);
  QShortcutEvent shortcut(copy->shortcut(), 1);
  QCoreApplication::sendEvent(copy, &shortcut);
  settle();
  EXPECT_TRUE(answers.empty());
  ASSERT_TRUE(menu && menu->isVisible());
  menu->hide();
  settle();
  EXPECT_EQ(answers, std::vector<std::string>{""});
}

TEST_F(QtMenuPresenterTest, ARightToLeftMenuOpensTowardsTheLeftOfThePoint) {
  struct Case {
    bool rightToLeft;
    int x;
    bool endsAtThePoint;
  };
  for (const Case c : {Case{false, 400, false}, Case{true, 400, true},
                       Case{true, 20, false} /* no room on the left */}) {
    nlohmann::json packed = nlohmann::json::parse(kMenu);
    packed["rightToLeft"] = c.rightToLeft;
    presenter.show(ParseNativeMenu(packed), {double(c.x), 40}, [](std::string) {});
    QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    if (c.endsAtThePoint) {
      EXPECT_EQ(menu->x() + menu->width(), c.x) << c.x;
    } else {
      EXPECT_EQ(menu->x(), c.x) << c.rightToLeft << " " << c.x;
    }
    EXPECT_EQ(menu->y(), 40);
    menu->hide();
    settle();
  }
}

TEST_F(QtMenuPresenterTest, AChoiceAnswersItsIntentOnce) {
  QPointer<QMenu> menu = open(presenter);
  ASSERT_TRUE(menu);
  // The click hides the menu before the action triggers.
  click(menu, menu->actions()[0]);
  settle();
  EXPECT_EQ(answers, std::vector<std::string>{"EditCopyIntent"});
  EXPECT_FALSE(menu);

  // A command of a submenu answers for the whole menu.
  menu = open(presenter);
  ASSERT_TRUE(menu);
  menu->actions()[4]->menu()->actions()[0]->trigger();
  menu->actions()[0]->trigger();
  settle();
  EXPECT_EQ(answers, (std::vector<std::string>{"EditCopyIntent", "Serif"}));
  EXPECT_FALSE(menu);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(QtMenuPresenterTest, ADismissedMenuAnswersNothingOnce) {
  QPointer<QMenu> menu = open(presenter);
  ASSERT_TRUE(menu);
  // A disabled command cannot be chosen.
  menu->actions()[2]->trigger();
  EXPECT_TRUE(answers.empty());
  menu->hide();
  settle();
  EXPECT_EQ(answers, std::vector<std::string>{""});
  EXPECT_FALSE(menu);

  // A menu still open when the presenter goes is closed without an answer.
  {
    QtMenuPresenter shortLived;
    menu = open(shortLived);
    ASSERT_TRUE(menu);
  }
  settle();
  EXPECT_FALSE(menu);
  EXPECT_EQ(answers, std::vector<std::string>{""});
}

// Keys go to the menu that is open on top, as the keyboard's would.
void PressKey(Qt::Key key) {
  QWidget* top = QApplication::activePopupWidget();
  ASSERT_NE(top, nullptr);
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(top, &press);
}

TEST_F(QtMenuPresenterTest, EscapeAnswersNothing) {
  QPointer<QMenu> menu = open(presenter);
  ASSERT_TRUE(menu);
  PressKey(Qt::Key_Escape);
  settle();
  EXPECT_EQ(answers, std::vector<std::string>{""});
  EXPECT_FALSE(menu);
}

TEST_F(QtMenuPresenterTest, ADisabledItemCannotBeChosen) {
  QPointer<QMenu> menu = open(presenter);
  ASSERT_TRUE(menu);
  click(menu, menu->actions()[2]);
  settle();
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(menu && menu->isVisible());
  PressKey(Qt::Key_Escape);
  settle();
  EXPECT_EQ(answers, std::vector<std::string>{""});
}

// Items [A, divider, S [B, C], D]: the keyboard walks past the separator into
// the submenu, and C answers for the whole menu.
TEST_F(QtMenuPresenterTest, ACommandInASubmenuAnswersItsIntent) {
  presenter.show(ParseNativeMenu(nlohmann::json::parse(R"({"strId": "", "label": "", "items": [
    {"label": "A", "intent": "AIntent"},
    {"isDivider": true},
    {"submenu": {"strId": "s", "label": "S", "items": [
      {"label": "B", "intent": "BIntent"}, {"label": "C", "intent": "CIntent"}]}},
    {"label": "D", "intent": "DIntent"}]})")),
                 {30, 40}, [this](std::string intent) { answers.push_back(std::move(intent)); });
  QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_TRUE(menu);
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return}) PressKey(key);
  settle();
  EXPECT_EQ(answers, std::vector<std::string>{"CIntent"});
  EXPECT_FALSE(menu);
}

// The window's mouse events, each as its type and point.
class MouseRecordingWindow : public QWindow {
 public:
  std::vector<std::pair<QEvent::Type, QPointF>> events;

 protected:
  bool event(QEvent* event) override {
    if (auto* mouse = dynamic_cast<QMouseEvent*>(event)) events.emplace_back(mouse->type(), mouse->position());
    return QWindow::event(event);
  }
};

// A click outside the menu closes it and reaches the window under it: the
// press before the menu answers, then the rest of the click, which Qt gives
// the menu's own window. A press over a menu or over no window of ours stays
// with the menu.
TEST_F(QtMenuPresenterTest, TheClickThatClosesTheMenuReachesTheWindowUnderIt) {
  MouseRecordingWindow window;
  window.setGeometry(300, 300, 200, 100);
  window.show();
  using Events = std::vector<std::pair<QEvent::Type, QPointF>>;
  struct Case {
    const char* where;
    QPoint at;  // on the screen
    Events passed;
  };
  const Case cases[] = {
      {"on the window",
       {350, 320},
       {{QEvent::MouseButtonPress, {50, 20}},
        {QEvent::MouseMove, {52, 21}},
        {QEvent::MouseButtonRelease, {52, 21}}}},
      {"beside it", {700, 320}, {}},
  };
  for (const Case& c : cases) {
    window.events.clear();
    answers.clear();
    std::size_t passedWhenAnswered = 0;
    presenter.show(ParseNativeMenu(nlohmann::json::parse(kMenu)), {30, 40}, [&](std::string intent) {
      passedWhenAnswered = window.events.size();
      answers.push_back(std::move(intent));
    });
    QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QWindow* menuWindow = menu->windowHandle();
    const auto send = [&](QObject* to, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
      const QPointF local = menu->mapFromGlobal(QPointF(at));
      QMouseEvent event(type, local, local, QPointF(at),
                        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
      QCoreApplication::sendEvent(to, &event);
    };
    send(menu, QEvent::MouseButtonPress, c.at, Qt::LeftButton);
    QCoreApplication::sendPostedEvents();  // the answer, not yet the menu's deletion
    EXPECT_EQ(answers, std::vector<std::string>{""}) << c.where;
    EXPECT_EQ(passedWhenAnswered, c.passed.empty() ? 0u : 1u) << c.where << ": the press comes first";
    send(menuWindow, QEvent::MouseMove, c.at + QPoint(2, 1), Qt::LeftButton);
    send(menuWindow, QEvent::MouseButtonRelease, c.at + QPoint(2, 1), Qt::NoButton);
    // Once the click is over, the menu's window keeps what it is given.
    send(menuWindow, QEvent::MouseMove, c.at, Qt::NoButton);
    EXPECT_EQ(window.events, c.passed) << c.where;
    settle();
  }

  // A press on the menu stays there: a disabled item keeps it open.
  window.events.clear();
  QPointer<QMenu> menu = open(presenter);
  ASSERT_TRUE(menu);
  click(menu, menu->actions()[2]);
  settle();
  EXPECT_TRUE(menu && menu->isVisible());
  EXPECT_TRUE(window.events.empty());
  menu->hide();
  settle();
}

TEST_F(QtMenuPresenterTest, TestInputClicksAfterThePointerMovedThere) {
  MouseRecordingWindow window;
  EXPECT_EQ(RunTestInput(window, "click 5 6.5\n\nclick 7 8"), "did: click 5 6.5; did: click 7 8; ");
  using Events = std::vector<std::pair<QEvent::Type, QPointF>>;
  EXPECT_EQ(window.events, (Events{{QEvent::MouseMove, {5, 6.5}},
                                   {QEvent::MouseButtonPress, {5, 6.5}},
                                   {QEvent::MouseButtonRelease, {5, 6.5}},
                                   {QEvent::MouseMove, {7, 8}},
                                   {QEvent::MouseButtonPress, {7, 8}},
                                   {QEvent::MouseButtonRelease, {7, 8}}}));
}

TEST_F(QtMenuPresenterTest, TestInputStopsAtAStepItCannotDo) {
  MouseRecordingWindow window;
  struct Case {
    const char* steps;
    const char* said;
    std::vector<std::string> answers;
  };
  const Case cases[] = {
      {"choose Font/Serif", "did: choose Font/Serif; ", {"Serif"}},
      {"choose Paste\nclick 1 1", "cannot choose: Paste", {}},  // disabled
      {"choose Font", "cannot choose: Font", {}},                // a submenu, not a command
      {"choose Font/Sans", "cannot choose: Font/Sans", {}},
      {"choose ", "cannot choose: ", {}},
      {"click 1\nclick 1 1", "bad step: click 1", {}},
      {"click x y", "bad step: click x y", {}},
      {"press 1 1", "bad step: press 1 1", {}},
  };
  for (const Case& c : cases) {
    answers.clear();
    window.events.clear();
    QPointer<QMenu> menu = open(presenter);
    ASSERT_TRUE(menu);
    EXPECT_EQ(RunTestInput(window, c.steps), c.said) << c.steps;
    EXPECT_TRUE(window.events.empty()) << c.steps << ": nothing after the step that failed";
    if (menu) menu->hide();
    settle();
    if (c.answers.empty()) {
      EXPECT_EQ(answers, std::vector<std::string>{""}) << c.steps;
    } else {
      EXPECT_EQ(answers, c.answers) << c.steps;
    }
  }
  // Without an open menu nothing can be chosen.
  EXPECT_EQ(RunTestInput(window, "choose Copy"), "cannot choose: Copy");
}

// The application's menu as it packs it, kept beside the application's tests.
nlohmann::json applicationMenu(const std::string& name) {
  std::ifstream file(std::string(test_paths::sourceDir()) + "/app/tests/golden/" + name);
  EXPECT_TRUE(file.good()) << name;
  return nlohmann::json::parse(file, nullptr, false);
}

void ExpectSameItems(const std::vector<NativeMenuItem>& items, const nlohmann::json& packed, const std::string& where) {
  ASSERT_EQ(items.size(), packed.size()) << where;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const NativeMenuItem& item = items[i];
    const nlohmann::json& written = packed[i];
    const std::string at = where + "/" + std::to_string(i);
    if (written.contains("isDivider")) {
      EXPECT_EQ(item.kind, NativeMenuItem::Kind::divider) << at;
    } else if (written.contains("submenu")) {
      EXPECT_EQ(item.kind, NativeMenuItem::Kind::submenu) << at;
      EXPECT_EQ(item.label, written["submenu"]["label"]) << at;
      ExpectSameItems(item.items, written["submenu"]["items"], at + " " + item.label);
    } else {
      EXPECT_EQ(item.kind, NativeMenuItem::Kind::command) << at;
      EXPECT_EQ(item.label, written["label"]) << at;
      EXPECT_EQ(item.intent, written.value("intent", "")) << at;
      EXPECT_EQ(item.enabled, written.value("enabled", true)) << at;
      EXPECT_EQ(item.checked, written.value("checked", false)) << at;
    }
  }
}

TEST_F(QtMenuPresenterTest, TheApplicationMenuReadsAsTheApplicationWroteIt) {
  for (const char* name : {"app_menu_home_tab.json", "app_menu_document_tab.json"}) {
    const nlohmann::json packed = applicationMenu(name);
    const NativeMenu menu = ParseNativeMenu(packed);
    EXPECT_EQ(menu.id, "");
    EXPECT_TRUE(menu.isContextMenu);
    ExpectSameItems(menu.items, packed["items"], name);
  }

  presenter.show(ParseNativeMenu(applicationMenu("app_menu_document_tab.json")), {0, 0},
                 [this](std::string intent) { answers.push_back(std::move(intent)); });
  QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_TRUE(menu);
  const auto named = [](QMenu* in, const QString& text) -> QAction* {
    for (QAction* action : in->actions()) {
      if (action->text() == text) return action;
    }
    return nullptr;
  };
  QAction* view = named(menu, "View");
  ASSERT_TRUE(view && view->menu());
  QAction* zoomIn = named(view->menu(), "Zoom In");
  ASSERT_TRUE(zoomIn);
  EXPECT_TRUE(zoomIn->isEnabled());
  zoomIn->trigger();
  settle();
  EXPECT_EQ(answers, std::vector<std::string>{"ViewZoomInIntent"});
  EXPECT_FALSE(menu);
}

}  // namespace
}  // namespace gui
