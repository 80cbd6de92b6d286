// What a user clicks in the running program: the whole window (tab model,
// title band, application actions and the window's command dispatcher) on
// the real engine, with pointer input entering as Qt hands it to the
// embedding, at the place where the control is drawn.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "actions/intents.h"
#include "base/src/svg_icon.h"
#include "common/window_frame.h"
#include "controls/buttons.h"
#include "controls/dialog.h"
#include "controls/popup_menu.h"
#include "controls/search_text_field.h"
#include "home/finished_dialog.h"
#include "home/home_mode.h"
#include "home/home_mode_widget.h"
#include "l10n/app_localizations.h"
#include "menu/app_menu_button.h"
#include "pdf/src/annotation/annotation.h"
#include "pdf/src/annotation/annotation_text.h"
#include "pdf/src/app_texts.h"
#include "pdf/src/bucket.h"
#include "pdf/src/editor.h"
#include "pdf/src/element_type.h"
#include "pdf/src/page.h"
#include "pdf/src/processor.h"
#include "pdf/src/text_selection_details.h"
#include "pdf/src/viewport.h"
#include "pdf/src/widgets/document_scroll_view.h"
#include "prefs.h"
#include "review_prompt.h"
#include "search_history.h"
#include "second_reader.h"
#include "system.h"
#include "tabs/tab_model.h"
#include "test_paths.h"
#include "tests/support/app_fixture.h"
#include "tests/support/detached_workspace.h"
#include "tests/support/fake_host.h"
#include "tests/support/log_capture.h"
#include "tests/support/pdf_objects.h"
#include "tests/support/real_engine.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/window_on_screen.h"
#include "trace/telemetry.h"
#include "trace/tracer.h"
#include "ui/embedding/texture_registrar.h"
#include "ui/material/ink_well.h"
#include "ui/services/clipboard.h"
#include "ui/services/logical_keyboard_key.h"
#include "ui/testing/qt_window_input.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/editable_text.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/text_field.h"
#include "window.h"
#include "workspace/arena/find/searcher.h"
#include "workspace/arena/goto_page_dialog.h"
#include "workspace/document_properties_dialog.h"
#include "workspace/window_editor_services.h"
#include "workspace/workspace.h"
#include "workspace/workspace_contents.h"

namespace folivra {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class WindowClicksEndToEndTest : public ::testing::Test {
 protected:
  WindowClicksEndToEndTest() {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    host.reply("/File.IsWritableFile", json{{"writable", true}});
    testing::writeWordsPage(file);
  }

  ~WindowClicksEndToEndTest() override {
    // A test may leave Home shown over the document's tab: show the document
    // again, so that it closes before the engine is asked to.
    if (window && !dynamic_cast<EditorWorkspace*>(window->workspace())) {
      auto& tabs = dynamic_cast<TabModel&>(*window->tabModel());
      for (const TabPtr& tab : tabs.tabs()) {
        if (!tab->workspaceDocumentURL()) continue;
        tabs.select(tab);
        tester.pumpAndSettle();
        break;
      }
    }
    if (auto* workspace = window ? dynamic_cast<EditorWorkspace*>(window->workspace()) : nullptr) {
      ui::Future<bool> closed = workspace->willClose(TabCloseDisposition::discardChanges);
      waitFor([&] { return closed.isCompleted(); });
    }
    tester.pumpWidget(ui::SizedBox::expand());
    if (relay) {
      ui::Future<void> closing = Processor::instance().close();
      waitFor([&] { return closing.isCompleted() && relay->allClosed(); });
    }
    testing::dropWindowForTesting(window);
    tester.loop().runUntilIdle();
    Tracer::resetForTesting();
    Telemetry::resetForTesting();
  }

  // The window as start-up makes it, with one document tab on the sample,
  // shown until the engine has drawn its page. `adjust` changes what the
  // tab has around it; `prefs` are the stored preferences it starts with.
  EditorWorkspace& start(const std::function<void(WorkspaceEnvironment&)>& adjust = {},
                         const json& prefs = nullptr) {
    testing::startEngineOnce();
    relay = std::make_unique<testing::EngineRelay>(messengers, host, &textures);
    Processor::resetForTesting();
    ui::Future<void> processor = Processor::instance().init();
    EXPECT_TRUE(waitFor([&] { return processor.isCompleted(); }));
    WorkspaceEnvironment workspaceEnvironment =
        testing::detachedWorkspaceEnvironment(windowEditorServices(), json{{"fit", "fitWidth"}});
    if (adjust) adjust(workspaceEnvironment);
    TabModelEnvironment environment;
    environment.workspaces = EditorWorkspace::factory(std::move(workspaceEnvironment));
    json startReply = {
        {"tabs", json::array({{{"type", "workspace"}, {"url", file.string()}, {"selected", true}}})}};
    if (!prefs.is_null()) startReply["prefs"] = prefs;
    window = testing::showStartedWindow(
        tester, messengers, host, testing::tabModelParts(std::move(environment)), std::move(startReply));
    auto* workspace = dynamic_cast<EditorWorkspace*>(window->workspace());
    EXPECT_NE(workspace, nullptr);
    EXPECT_TRUE(waitFor([&] {
      PDFViewport* viewport = workspace ? workspace->viewport() : nullptr;
      return viewport && viewport->didReceiveFirstFrame();
    }));
    return *workspace;
  }

  // Frames that a frame asks for (the scroll bar placed once the view's
  // layout is known) run before the engine is waited for: the engine may
  // have nothing more to send.
  bool waitFor(const std::function<bool()>& done) {
    return testing::runUntilEngine(tester.loop(), [&] {
      tester.pumpAndSettle(std::chrono::milliseconds(0), kFramesPerTurn);
      return done();
    });
  }
  // Enough for a frame that asks for one more, and bounded for animations,
  // which zero-length frames never finish.
  static constexpr int kFramesPerTurn = 4;

  // The same, for work whose last steps run on a worker thread: waits for
  // any task posted to the loop, not only the engine's.
  bool waitForPosted(const std::function<bool()>& done) {
    const auto hang = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      tester.pump();
      if (done()) return true;
      if (!tester.loop().waitForDueTask(hang)) return false;
    }
  }

  // The centre of the button drawn inside the mode bar's tool of that kind,
  // or of the arrow beside it that opens the tool's options while the tool
  // is chosen: the tool's frame holds the two pressable parts in that order.
  ui::Offset toolButtonCentre(const ElementType& kind, size_t part = 0) {
    return centreOf(pressableIn(ui::find::byKey(ui::ValueKey(kind.domain + "_" + kind.type)), part), kind.label);
  }
  ui::Offset toolArrowCentre(const ElementType& kind) { return toolButtonCentre(kind, 1); }

  // The ink well drawn `part`-th inside the one element `frame` finds.
  const ui::Element* pressableIn(const ui::Finder& frame, size_t part) {
    if (!tester.any(frame)) return nullptr;
    const ui::Element* outer = &tester.element(frame);
    const std::vector<ui::Element*> inside = tester.elements(ui::find::byElementPredicate([outer](const ui::Element& e) {
      if (typeid(e.widget()) != typeid(ui::InkWell)) return false;
      bool within = false;
      e.visitAncestorElements([&](ui::Element& above) {
        within = &above == outer;
        return !within;
      });
      return within;
    }));
    return part < inside.size() ? inside[part] : nullptr;
  }

  // Where the engine has the sample's line of words, in page space.
  ui::Rect lineOfWords(Editor& editor) {
    editor.selectAll();
    ui::Future<TextSelectionDetails> all = editor.currentTextSelectionDetails();
    EXPECT_TRUE(waitFor([&] { return all.isCompleted(); }));
    editor.clearTextSelection();
    EXPECT_EQ(all.value().text, "alpha beta gamma");
    return all.value().enclosedRect();
  }

  ui::Offset centreOf(const ui::Element* element, const std::string& what) {
    EXPECT_NE(element, nullptr) << what << " is drawn";
    if (!element) return {};
    return tester.getCenter(ui::find::byElementPredicate([element](const ui::Element& e) { return &e == element; }));
  }

  bool landed(const PDFPage& page, const ElementTypePtr& kind) {
    return waitFor([&] {
      for (const auto& element : page.annotations().elementsNow())
        if (element->type() == kind) return true;
      return false;
    });
  }

  testing::ScratchFolder folder;
  std::filesystem::path file = folder.path() / "words.pdf";
  static constexpr double kWindowWidth = 1200, kWindowHeight = 800;
  ui::WidgetTester tester{ui::Size{kWindowWidth, kWindowHeight}};
  testing::LogCapture log;
  ui::MessengerPair messengers;
  testing::FakeHost host{messengers.host()};
  ui::TextureRegistrar textures;
  std::unique_ptr<testing::EngineRelay> relay;
  std::unique_ptr<ApplicationWindow> window;
  std::unique_ptr<AppLocalizations> texts = currentAppLocalizations();
  ui::QtWindowInput input{tester};
};

// Each tool button of the Annotate and Edit bars chooses its tool, and
// again leaves it; the text markup's members each chosen from its options
// take the markup's button. With the pen chosen a stroke drawn on the page
// lands there as an ink annotation, with a markup a drag over a word marks
// it.
TEST_F(WindowClicksEndToEndTest, EachModeBarToolButtonChoosesItsTool) {
  EditorWorkspace& workspace = start();
  Editor& editor = workspace.editor();
  const ui::Rect line = lineOfWords(editor);
  struct Bar {
    Mode* mode;
    std::vector<ElementTypePtr> kinds;
  };
  const Bar bars[] = {
      {&editor.annotationMode(),
       {AnnotationTypes::highlight(), AnnotationTypes::ink(), AnnotationTypes::line(), AnnotationTypes::circle(),
        AnnotationTypes::signature(), AnnotationTypes::stamp(), AnnotationTypes::text(),
        AnnotationTypes::note()}},
      {&editor.contentMode(), {ContentTypes::text(), ContentTypes::image(), AnnotationTypes::link()}},
  };
  for (const Bar& bar : bars) {
    editor.setMode(*bar.mode);
    tester.pumpAndSettle();
    for (const ElementTypePtr& kind : bar.kinds) {
      const ui::Offset centre = toolButtonCentre(*kind);
      input.click(centre);
      tester.pumpAndSettle();
      EXPECT_EQ(editor.mode().activeType(), kind) << kind->label << " chosen by its button";
      EXPECT_EQ(&editor.mode(), bar.mode) << kind->label;
      input.click(centre);
      tester.pumpAndSettle();
      EXPECT_EQ(editor.mode().activeType(), nullptr) << kind->label << " left by its button again";
    }
  }

  // The markup's options choose its member, which the button then stands
  // for: the member the button last chose is the one it chooses again.
  editor.setMode(editor.annotationMode());
  tester.pumpAndSettle();
  ElementTypePtr member = AnnotationTypes::highlight();
  for (const ElementTypePtr& next : {AnnotationTypes::underline(), AnnotationTypes::strikeout()}) {
    if (editor.mode().activeType() != member) {
      input.click(toolButtonCentre(*member));
      tester.pumpAndSettle();
    }
    ASSERT_EQ(editor.mode().activeType(), member);
    input.click(toolArrowCentre(*member));
    tester.pumpAndSettle();
    input.click(tester.getCenter(ui::find::byKey(ui::ValueKey("KindChoice_" + next->type))));
    tester.pumpAndSettle();
    EXPECT_EQ(editor.mode().activeType(), next) << next->label << " chosen from the markup's options";
    member = next;
    for (const ElementTypePtr& expected : {ElementTypePtr(), next}) {
      input.click(toolButtonCentre(*member));
      tester.pumpAndSettle();
      EXPECT_EQ(editor.mode().activeType(), expected) << next->label << " by the markup's button";
    }
  }
  for (const std::string& line : log.lines())
    EXPECT_EQ(line.find("is not handled"), std::string::npos) << line;

  PDFViewport& view = *workspace.viewport();
  const PDFPage& page = *editor.document().pages().at(0);
  // "beta" is the line's middle word, about halfway.
  ASSERT_EQ(editor.mode().activeType(), AnnotationTypes::strikeout());
  input.drag(view.pageToGlobal({line.left + line.width() * 0.40, line.center().dy}, page),
             view.pageToGlobal({line.left + line.width() * 0.55, line.center().dy}, page));
  EXPECT_TRUE(landed(page, AnnotationTypes::strikeout())) << "the word dragged over is struck out";

  input.click(toolButtonCentre(*AnnotationTypes::ink()));
  tester.pumpAndSettle();
  ASSERT_EQ(editor.mode().activeType(), AnnotationTypes::ink());
  input.drag(view.pageToGlobal({150, 300}, page), view.pageToGlobal({400, 450}, page));
  EXPECT_TRUE(landed(page, AnnotationTypes::ink())) << "the stroke landed on the page";
}

// A double click as Qt delivers it zooms the window once from the title
// bar's free stretch, and selects the word under it on the page, not its
// line.
TEST_F(WindowClicksEndToEndTest, ADoubleClickIsOneSecondPress) {
  EditorWorkspace& workspace = start();
  Editor& editor = workspace.editor();

  const ui::Rect tools = tester.getRect(ui::find::text(std::string(texts->tools())));
  tester.pump(1s);  // no press comes right after the window showed
  host.clearReceived();
  input.doubleClick({tools.right + 24, tools.center().dy}, 100ms);
  tester.pumpAndSettle();
  EXPECT_EQ(host.receivedNamed("/Window.Zoom").size(), 1u);

  // Where the engine has the line: "beta" is its middle word, about halfway.
  const PDFPage& page = *editor.document().pages().at(0);
  const ui::Rect line = lineOfWords(editor);

  input.doubleClick(
      workspace.viewport()->pageToGlobal({line.left + line.width() * 0.47, line.center().dy}, page), 100ms);
  ui::Future<TextSelectionDetails> selected = editor.currentTextSelectionDetails();
  ASSERT_TRUE(waitFor([&] { return selected.isCompleted(); }));
  EXPECT_EQ(selected.value().text, "beta");
}

// The document's scroll bar, at the window's right edge, lies clear of the
// band where a press resizes the window, and takes presses there: its thumb
// dragged down moves the document, a press on its track below pages down. A
// window filling the screen has no such band, and the bar lies at its very
// edge, where a pointer thrown there lands.
TEST_F(WindowClicksEndToEndTest, TheDocumentsScrollBarTakesPressesBesideTheResizeBorder) {
  EditorWorkspace& workspace = start();
  PDFViewport& viewport = *workspace.viewport();
  auto thumb = [&] {
    return tester.getRect(ui::find::byElementPredicate([](const ui::Element& e) {
      const ui::RenderObject* drawn = e.renderObject();
      return drawn && std::string(drawn->debugName()) == "RenderScrollbarThumb";
    }));
  };
  const ui::Rect bar = thumb();
  EXPECT_LE(bar.right, kWindowWidth - kWindowResizeBorderWidth);

  // At the document's top the thumb starts at the track's top.
  ASSERT_EQ(viewport.position().dy, 0);
  input.drag({bar.center().dx, bar.top + 4}, {bar.center().dx, bar.top + 104});
  tester.pumpAndSettle();
  const double dragged = viewport.position().dy;
  EXPECT_GT(dragged, 0) << "the thumb dragged down";

  input.click({bar.center().dx, bar.bottom - 4});
  tester.pumpAndSettle();
  EXPECT_GT(viewport.position().dy, dragged) << "the track's press pages down";

  const struct {
    const char* state;
    std::vector<json> events;
  } fillingTheScreen[] = {
      {"maximised", {{{"_name", "/Window.OnResized"}, {"maximized", true}}}},
      {"full screen",
       {{{"_name", "/Window.OnResized"}, {"maximized", false}}, {{"_name", "/Window.OnEnterFullScreen"}}}},
  };
  for (const auto& [state, events] : fillingTheScreen) {
    for (const json& event : events) host.send(event);
    ASSERT_TRUE(waitFor([&] { return thumb().right == kWindowWidth; })) << state;
    // Back to the document's top, then the thumb dragged at the edge.
    viewport.setPosition({0, 0});
    tester.pumpAndSettle();
    const double edge = kWindowWidth - 1;
    input.drag({edge, thumb().top + 4}, {edge, thumb().top + 104});
    tester.pumpAndSettle();
    EXPECT_GT(viewport.position().dy, 0) << state << ": the thumb dragged down at the window's edge";
  }
  host.send({{"_name", "/Window.OnExitFullScreen"}});
  ASSERT_TRUE(waitFor([&] { return thumb().right == kWindowWidth - kWindowResizeBorderWidth; }))
      << "a window with borders again";
}

// In a right-to-left language the bar lies at the view's left edge, and it
// stands clear of the resize borders only where the view reaches into them:
// at the document's end its thumb is dragged from its lowest pixel, at the
// window's left edge it stands 8 in, and beside the find pad it keeps no gap.
TEST_F(WindowClicksEndToEndTest, TheScrollBarLiesAtTheViewsTrailingEdgeClearOfTheResizeBordersOnly) {
  EditorWorkspace& workspace = start({}, {{"locale", {{"language", "ar"}}}});
  PDFViewport& viewport = *workspace.viewport();
  auto thumb = [&] {
    return tester.getRect(ui::find::byElementPredicate([](const ui::Element& e) {
      const ui::RenderObject* drawn = e.renderObject();
      return drawn && std::string(drawn->debugName()) == "RenderScrollbarThumb";
    }));
  };
  const auto view = [&] { return tester.getRect(ui::find::byType<DocumentScrollView>()); };
  viewport.setPosition({0, 1e6});
  tester.pumpAndSettle();
  const double end = viewport.position().dy;
  ASSERT_GT(end, 0);
  ASSERT_TRUE(waitFor([&] { return thumb().bottom == kWindowHeight - kWindowResizeBorderWidth; }));
  EXPECT_EQ(thumb().left, kWindowResizeBorderWidth) << "at the window's left edge";
  const ui::Rect bar = thumb();
  input.drag({bar.center().dx, bar.bottom - 1}, {bar.center().dx, bar.bottom - 101});
  tester.pumpAndSettle();
  EXPECT_LT(viewport.position().dy, end) << "the thumb's lowest pixel drags it";

  // The find pad shows at the left.
  workspace.searcher().setVisible(true);
  tester.pumpAndSettle();
  ASSERT_TRUE(waitFor([&] { return view().left > 100; })) << "the find pad shows";
  EXPECT_TRUE(waitFor([&] { return thumb().left == view().left; })) << "no gap beside the find pad";
}

// Each of the application's own popup menus takes the keyboard while it
// shows, so that keys do not reach the page, and Escape closes it.
TEST_F(WindowClicksEndToEndTest, EscapeClosesEachPopupMenuAndKeysStayInIt) {
  using Key = ui::LogicalKeyboardKey;
  EditorWorkspace& workspace = start();
  const ui::Finder menu = ui::find::byType<PopupMenu>();
  const ui::Finder searchIcon = ui::find::byWidgetPredicate(
      [](const ui::Widget& w) {
        const auto* icon = dynamic_cast<const SVGIcon*>(&w);
        return icon && icon->args.name == "search";
      },
      "the search field's icon");
  struct Case {
    const char* name;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"tools", [&] { input.click(tester.getCenter(ui::find::text(std::string(texts->tools())))); }},
      {"search history", [&] { input.click(tester.getCenter(searchIcon)); }},
      {"language",
       [&] {
         window->commands()->dispatch(std::make_shared<PrefsIntent>(), window->rootContext());
         tester.pumpAndSettle();
         input.click(tester.getCenter(ui::find::text(std::string(texts->followSystem()))));
       }},
  };
  ui::FocusNode& pageKeys = workspace.editor().focusNode();
  ASSERT_TRUE(pageKeys.hasFocus()) << "the page has the keys while no menu shows";
  for (const Case& c : cases) {
    c.open();
    tester.pumpAndSettle();
    ASSERT_TRUE(tester.any(menu)) << c.name << " menu shown";
    EXPECT_FALSE(pageKeys.hasFocus()) << c.name << ": the menu has the keys, the page none";
    tester.sendKey(Key::escape);
    tester.pumpAndSettle();
    EXPECT_FALSE(tester.any(menu)) << c.name << " menu closed by Escape";
  }
}

// The click that gives the title bar's search field the focus selects its
// whole text, as the focus does, so that the next search typed replaces the
// last; a click in the focused field places the caret.
TEST_F(WindowClicksEndToEndTest, AClickThatFocusesTheSearchFieldSelectsItsText) {
  EditorWorkspace& workspace = start();
  Searcher& searcher = workspace.searcher();
  const ui::Offset field = tester.getCenter(ui::find::byType<MySearchTextField>());
  input.click(field);
  tester.pumpAndSettle();
  ASSERT_TRUE(searcher.focusNode().hasFocus());
  input.type("alpha");
  input.press(Qt::Key_Return, Qt::NoModifier, "\r");
  tester.pumpAndSettle();
  workspace.editor().focusNode().requestFocus();
  tester.pumpAndSettle();
  ASSERT_FALSE(searcher.focusNode().hasFocus());

  input.click(tester.getCenter(ui::find::byType<MySearchTextField>()));
  tester.pumpAndSettle();
  ASSERT_TRUE(searcher.focusNode().hasFocus());
  input.type("beta");
  tester.pumpAndSettle();
  EXPECT_EQ(searcher.textController().text(), "beta");

  // Now focused, a click at the text's start puts the caret there.
  const ui::Finder text = ui::find::byElementPredicate([](const ui::Element& e) {
    if (typeid(e.widget()) != typeid(ui::EditableText)) return false;
    bool inField = false;
    e.visitAncestorElements([&](ui::Element& above) {
      inField = typeid(above.widget()) == typeid(MySearchTextField);
      return !inField;
    });
    return inField;
  });
  const ui::Rect textBox = tester.getRect(text);
  tester.pump(1s);  // no double click
  input.click({textBox.left + 1, textBox.center().dy});
  tester.pumpAndSettle();
  input.type("x");
  tester.pumpAndSettle();
  EXPECT_EQ(searcher.textController().text(), "xbeta");
}

// Control with the "+" key zooms in on every layout: where "+" is typed with
// Shift (US, Swiss, Japanese keyboards) Shift is held as well.
TEST_F(WindowClicksEndToEndTest, ControlWithThePlusKeyZoomsInOnEveryLayout) {
  EditorWorkspace& workspace = start();
  PDFViewport& viewport = *workspace.viewport();
  struct Case {
    const char* keys;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
  };
  const Case cases[] = {
      {"Ctrl+=", Qt::Key_Equal, Qt::ControlModifier, "="},
      {"Ctrl+Shift and the key that types + with Shift", Qt::Key_Plus,
       Qt::ControlModifier | Qt::ShiftModifier, "+"},
      {"Ctrl and a + key of its own", Qt::Key_Plus, Qt::ControlModifier, "+"},
      {"Ctrl and the keypad's +", Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, "+"},
  };
  for (const Case& c : cases) {
    const double before = viewport.zoom();
    input.press(c.key, c.modifiers, c.text);
    EXPECT_NEAR(viewport.zoom(), before * 1.1, 1e-9) << c.keys;
  }
}

// A free text typed into through the window's keys: the menu's Undo takes
// back the typing as Ctrl+Z does, not the document's last step, which would
// take the free text away; Escape ends the typing, and the annotation list
// shows what was typed.
TEST_F(WindowClicksEndToEndTest, TheMenusUndoAndEscapeActOnTheFreeTextBeingTyped) {
  EditorWorkspace& workspace = start();
  Editor& editor = workspace.editor();
  window->commands()->dispatch(std::make_shared<SidebarAnnotationsIntent>(), nullptr);
  editor.setMode(editor.annotationMode());
  tester.pumpAndSettle();
  input.click(toolButtonCentre(*AnnotationTypes::text()));
  tester.pumpAndSettle();
  const PDFPage& page = *editor.document().pages().at(0);
  input.click(workspace.viewport()->pageToGlobal({150, 400}, page));
  ASSERT_TRUE(waitFor([&] { return editor.editingElement(); }));
  auto text = std::dynamic_pointer_cast<AnnotationText>(editor.selectedElement());
  ASSERT_NE(text, nullptr);
  ASSERT_TRUE(waitFor([&] { return text->id() > 0; })) << "the engine has the free text";
  // Each word a step of the field's own history.
  for (const char* word : {"one", " two"}) {
    input.type(word);
    tester.pump(1s);
  }
  ASSERT_EQ(text->controller().text(), "one two");

  const auto chooseFromMenu = [&](const char* intent) {
    host.reply("/PopupMenu", json{{"intent", intent}});
    input.click(tester.getCenter(ui::find::byType<AppMenuButton>()));
    tester.pumpAndSettle();
  };
  chooseFromMenu("UndoIntent");
  EXPECT_EQ(text->controller().text(), "one");
  EXPECT_FALSE(text->deleted()) << "the document's step that made the free text stands";
  EXPECT_TRUE(editor.editingElement());
  chooseFromMenu("RedoIntent");
  EXPECT_EQ(text->controller().text(), "one two");

  input.press(Qt::Key_Escape, Qt::NoModifier, "\x1b");
  EXPECT_TRUE(waitFor([&] { return !editor.editingElement() && !editor.selectedElement(); }));
  EXPECT_TRUE(waitFor([&] { return tester.any(ui::find::text("one two")); })) << "the list shows the typed text";
  EXPECT_FALSE(tester.any(ui::find::text("( empty )")));
  for (const std::string& line : log.lines())
    EXPECT_EQ(line.find("is not handled"), std::string::npos) << line;
}

// A keyboard user runs a Home tool: Tab reaches its icon buttons as it
// reaches the other buttons, and Enter or Space presses the one focused, to
// add files, remove one and clear the list.
TEST_F(WindowClicksEndToEndTest, TabReachesTheHomeToolsIconButtonsAndTheKeysPressThem) {
  start();
  const std::filesystem::path second = folder.path() / "more words.pdf";
  testing::writeWordsPage(second);
  window->commands()->dispatch(std::make_shared<ToolMergeIntent>(), window->rootContext());
  tester.pumpAndSettle();
  const auto combineItems = [&]() -> std::size_t {
    for (ui::Element* element : tester.elements(ui::find::byElementPredicate([](const ui::Element& e) {
           auto* page = dynamic_cast<const HomeModeWidget*>(&e.widget());
           return page && page->mode().id == "combine";
         }))) {
      return dynamic_cast<HomeModeState&>(dynamic_cast<ui::StatefulElement&>(*element).state())
          .items()
          .size();
    }
    return SIZE_MAX;
  };
  const auto focusedIcon = [&]() -> std::string {
    ui::FocusNode* node = tester.binding().focusManager().primaryFocus();
    const MyIconButton* button =
        node && node->context() ? node->context()->findAncestorWidgetOfExactType<MyIconButton>() : nullptr;
    const auto* icon = button ? dynamic_cast<const SVGIcon*>(button->args.icon.get()) : nullptr;
    return icon ? icon->args.name : "";
  };
  const auto tabTo = [&](const std::string& icon) {
    for (int step = 0; step < 24 && focusedIcon() != icon; ++step) {
      input.press(Qt::Key_Tab, Qt::NoModifier, "\t");
      tester.pumpAndSettle();
    }
    return focusedIcon() == icon;
  };
  ASSERT_EQ(combineItems(), 0u);

  host.reply("/OpenPanel.Open", json{{"items", {file.string(), second.string()}}});
  ASSERT_TRUE(tabTo("common-file-text-add"));
  input.press(Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_TRUE(waitFor([&] { return combineItems() == 2; })) << "Enter added the chosen files";

  ASSERT_TRUE(tabTo("bin-1"));
  input.press(Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_TRUE(waitFor([&] { return combineItems() == 1; })) << "Space removed a file";

  ASSERT_TRUE(tabTo("synchronize-arrow"));
  input.press(Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_TRUE(waitFor([&] { return combineItems() == 0; })) << "Enter cleared the list";
}

// The document tab stays built behind a Home tab. Tab and Shift+Tab go
// round Home's controls and never into the document's, which the user
// cannot see; back on the document, Tab reaches its controls again.
TEST_F(WindowClicksEndToEndTest, TabGoesRoundTheShownTabOnly) {
  start();
  auto& tabs = dynamic_cast<TabModel&>(*window->tabModel());
  const TabPtr document = tabs.selectedOrNull();
  const auto focusInDocument = [&] {
    ui::FocusNode* node = tester.binding().focusManager().primaryFocus();
    return node && node->context() && node->context()->findAncestorWidgetOfExactType<WorkspaceContents>();
  };
  const auto tabUntilInDocument = [&](Qt::KeyboardModifiers modifiers) {
    for (int step = 0; step < 24 && !focusInDocument(); ++step) {
      input.press(Qt::Key_Tab, modifiers, "\t");
      tester.pumpAndSettle();
    }
    return focusInDocument();
  };
  ASSERT_TRUE(tabUntilInDocument(Qt::NoModifier)) << "the shown document has controls Tab reaches";

  window->commands()->dispatch(std::make_shared<ToolMergeIntent>(), window->rootContext());
  tester.pumpAndSettle();
  ASSERT_NE(tabs.selectedOrNull(), document);
  EXPECT_FALSE(tabUntilInDocument(Qt::NoModifier)) << "Tab led into the hidden document";
  EXPECT_FALSE(tabUntilInDocument(Qt::ShiftModifier)) << "Shift+Tab led into the hidden document";

  tabs.select(document);
  tester.pumpAndSettle();
  EXPECT_TRUE(tabUntilInDocument(Qt::NoModifier)) << "Tab reaches the shown document's controls";
}

// While a dialog is up the window's keys do not act beneath it: no tab
// closes, opens or changes, the window and the program stay, and the
// document under it neither prints nor changes its view. The dialog keeps
// its own keys (copying and typing in its field, Enter, Escape), and once it
// has gone the window's keys act again.
TEST_F(WindowClicksEndToEndTest, TheWindowsKeysDoNotActUnderADialog) {
  EditorWorkspace& workspace = start();
  auto& tabs = dynamic_cast<TabModel&>(*window->tabModel());
  const ui::Finder dialog = ui::find::byType<MyDialog>();
  const auto ctrl = Qt::ControlModifier;
  ui::Future<std::optional<bool>> finished;
  struct Case {
    const char* name;
    std::function<void()> open;
    // Answers the dialog through its own keys or buttons, which close it.
    std::function<void()> answer;
  };
  const Case cases[] = {
      {"compress", [&] { window->commands()->dispatch(std::make_shared<CompressIntent>(), nullptr); },
       [&] { input.press(Qt::Key_Escape, Qt::NoModifier, "\x1b"); }},
      {"go to page", [&] { input.press(Qt::Key_G, ctrl | Qt::AltModifier); },
       [&] {
         ui::Clipboard::setText("");
         input.press(Qt::Key_C, ctrl);
         ui::Future<std::optional<std::string>> copied = ui::Clipboard::getText();
         ASSERT_TRUE(waitFor([&] { return copied.isCompleted(); }));
         EXPECT_EQ(copied.value(), "1") << "Ctrl+C copies the field's page number";
         input.press(Qt::Key_Backspace);
         input.type("1");
         const auto& field = tester.state<GotoPageDialogState>(ui::find::byType<GotoPageDialog>()).pageField();
         EXPECT_EQ(field.text(), "1") << "Backspace cleared the field, then 1 was typed";
         input.press(Qt::Key_Return, Qt::NoModifier, "\r");
       }},
      {"combine finished",
       [&] {
         // What a Home tool shows over its tab when a run has finished: the
         // result is kept only until the dialog is answered.
         input.press(Qt::Key_T, ctrl);
         tester.pumpAndSettle();
         FinishedDialogArgs args{.message = "Successfully combined 2 files!", .canSave = true};
         args.saveImpl = [](std::optional<std::string>) { return ui::Future<bool>::fromValue(true); };
         finished = showFinishedDialog(*window->rootContext(), std::move(args));
       },
       [&] { input.click(tester.getCenter(ui::find::text(std::string(texts->cancel())))); }},
  };
  struct WindowKey {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
  };
  const WindowKey windowKeys[] = {
      {"close tab", Qt::Key_W, ctrl},
      {"close window", Qt::Key_W, ctrl | Qt::ShiftModifier},
      {"close all windows", Qt::Key_T, ctrl | Qt::ShiftModifier | Qt::AltModifier},
      {"new tab", Qt::Key_T, ctrl},
      {"new document", Qt::Key_N, ctrl},
      {"open", Qt::Key_O, ctrl},
      {"print", Qt::Key_P, ctrl},
      {"title bar", Qt::Key_T, ctrl | Qt::ShiftModifier},
      {"two pages", Qt::Key_2, ctrl},
  };
  for (const Case& c : cases) {
    c.open();
    tester.pumpAndSettle();
    ASSERT_TRUE(tester.any(dialog)) << c.name << " dialog shown";
    const int tabCount = tabs.length();
    const TabPtr selected = tabs.selectedOrNull();
    host.clearReceived();
    for (const WindowKey& key : windowKeys) {
      input.press(key.key, key.modifiers);
      tester.pumpAndSettle();
      const std::string where = std::string(key.name) + " under the " + c.name + " dialog";
      EXPECT_EQ(tabs.length(), tabCount) << where;
      EXPECT_EQ(tabs.selectedOrNull(), selected) << where;
      EXPECT_EQ(window->state(), WindowState::inited) << where;
      EXPECT_TRUE(window->titlebarVisible().value()) << where;
      EXPECT_FALSE(workspace.isTwoUpView()) << where;
      for (const char* request : {"/OpenPanel.Open", "/Print", "/Window.SaveAndHide"})
        EXPECT_TRUE(host.receivedNamed(request).empty()) << where << ": " << request;
      EXPECT_TRUE(tester.any(dialog)) << where << ": the dialog stays";
    }
    c.answer();
    tester.pumpAndSettle();
    EXPECT_FALSE(tester.any(dialog)) << "the " << c.name << " dialog's own keys and buttons close it";
  }
  ASSERT_TRUE(finished.isCompleted());
  EXPECT_EQ(finished.value(), std::optional<bool>(false)) << "the finished dialog was answered with Cancel";

  ASSERT_EQ(tabs.length(), 2);
  input.press(Qt::Key_W, ctrl);
  EXPECT_TRUE(waitFor([&] { return tabs.length() == 1; })) << "with no dialog up the Home tab closes";
  EXPECT_EQ(window->workspace(), &workspace);
}

// The properties dialog writes its entries as it closes. A window closed
// while it is still open, with a title typed into it, asks about that title
// as a change of the document, and saving puts it into the file.
TEST_F(WindowClicksEndToEndTest, ATitleTypedInTheOpenPropertiesDialogIsAskedAboutAsTheWindowCloses) {
  std::vector<std::string> asked;
  start([&asked](WorkspaceEnvironment& environment) {
    environment.hasRootContext = [] { return true; };
    environment.savePrompt = [&asked](std::string name) {
      asked.push_back(std::move(name));
      return ui::Future<TabCloseDisposition>::fromValue(TabCloseDisposition::save);
    };
  });
  window->commands()->dispatch(std::make_shared<DocumentShowPropertiesIntent>(), nullptr);
  const ui::Finder dialog = ui::find::byType<DocumentPropertiesDialog>();
  // The dialog reads the file's size on a worker thread.
  ASSERT_TRUE(waitForPosted(
      [&] { return tester.any(dialog) && tester.state<DocumentPropertiesDialogState>(dialog).loaded(); }));
  // Its fields are built in the frame after it loaded.
  tester.pumpAndSettle();
  const ui::TextEditingController& title = tester.state<DocumentPropertiesDialogState>(dialog).field("Title");
  input.click(tester.getCenter(ui::find::byWidgetPredicate([&title](const ui::Widget& widget) {
    const auto* field = dynamic_cast<const ui::TextField*>(&widget);
    return field && field->args.controller.get() == &title;
  })));
  tester.pumpAndSettle();
  input.type("Quarterly report");
  tester.pump();
  ASSERT_EQ(title.text(), "Quarterly report");

  ui::unawaited(window->closeWindow());
  ASSERT_TRUE(waitFor([&] { return !host.receivedNamed("/Window.SaveAndHide").empty(); }));
  EXPECT_EQ(asked, std::vector<std::string>{"words.pdf"});
  EXPECT_EQ(second_reader::popplerInfoEntry(file.string(), "Title"), "Quarterly report");
  EXPECT_EQ(second_reader::qpdfProblems(file.string()), "");
}

}  // namespace
}  // namespace folivra
