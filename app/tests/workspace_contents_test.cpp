/*
 * Checks what a document tab shows as its engine reports progress: nothing while opening, then a
 * password prompt, a failure, or the arena with its mode bars and the page organizer. A test makes
 * an EditorWorkspace on the fixture's environment and pumps WorkspaceContents over it, which
 * starts the loading. It then sends engine events and reads both the widget tree and the messages
 * the editor sent back. settle() carries an event through to the screen and has to follow whatever
 * a test changes. Some tests take the tree away or put it under a TabModel, to see what happens
 * when a screen goes or changes.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "pdf/src/editor.h"
#include "prefs.h"
#include "tabs/tab_contents_container.h"
#include "tabs/tab_model.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/temporary_folder_scope.h"
#include "tests/support/viewport_fixture.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/services/text_input.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/editable_text.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/key.h"
#include "workspace/arena/add_signature_hook.h"
#include "workspace/arena/arena.h"
#include "workspace/arena/editor_widget.h"
#include "workspace/failure_view.h"
#include "workspace/organizer/page_organizer.h"
#include "workspace/password_view.h"
#include "workspace/workspace.h"
#include "workspace/workspace_contents.h"
#include "test_paths.h"

namespace folivra {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

// Holds the workspace and the widget tree apart, so that a test can end either of them first. The
// tester is not made until show(), or the test itself, creates it.
class WorkspaceContentsTest : public testing::ViewportFixture {
 protected:
  WorkspaceContentsTest() {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    environment.editorServices = services;
    // Answers at once that there is no such attribute, so opening a document does not wait on
    // this.
    environment.readAttribute = [](std::string, std::string) {
      return ui::Future<std::optional<std::string>>::fromValue(std::nullopt);
    };
    environment.preferredViewport = [] { return json::object(); };
    environment.hasRootContext = [] { return false; };
  }
  // The tree goes first, and the loop then runs what its release left queued, while the workspace,
  // the environment and the scratch folder still exist.
  ~WorkspaceContentsTest() override {
    tester.reset();
    loop.runUntilIdle();
  }

  // Making a workspace does not start loading it; showing its contents does.
  std::shared_ptr<EditorWorkspace> makeWorkspace(const std::string& url = "/docs/report.pdf") {
    return std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(URI{url, ""}), json::object(),
                                             environment);
  }

  // Shows the contents of a new tab; its document starts opening.
  Editor& show(std::shared_ptr<EditorWorkspace> shown = nullptr) {
    // The fixture keeps the workspace alive. The editor returned belongs to it, so the reference
    // must not be used after the workspace is replaced or reset.
    workspace = shown ? std::move(shown) : makeWorkspace();
    tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
    pump(WorkspaceContents(workspace));
    return workspace->editor();
  }
  // Replaces the whole tree. Tests also pass an empty box here to take the contents off the screen
  // while the tester lives on.
  void pump(ui::WidgetRef body) {
    tester->pumpWidget(ui::Theme({.data = MyThemeManager::light(), .child = testing::withAppTexts(std::move(body))}));
    settle();
  }
  // The loop runs before the frame so that delivered events show in it, and again after it so that
  // what the frame set off gets done. A time of zero draws a frame without moving animations or
  // timers on.
  void settle(ui::Duration time = ui::Duration::zero()) {
    loop.runUntilIdle();
    tester->pump(time);
    loop.runUntilIdle();
  }
  void send(const json& event) {
    engine.send(event);
    settle();
  }
  // The engine sends the same event for the first question and after a wrong password; the view
  // has to tell the two apart.
  void askForPassword() { send(json{{"_name", "getPassword"}}); }
  // A layout with two pages is what ends the opening and brings up the arena.
  void open() { send(layout({kPortrait, kPortrait})); }

  // What the password view shows.
  bool unlockEnabled() const {
    // A button without a callback is a disabled one, so the callback's presence is the answer.
    return static_cast<bool>(tester->widget<MyButton>(ui::find::byType<MyButton>()).args.onPressed);
  }
  // The text stays in the tree while there is no error and is painted transparent, so its colour
  // has to be tested and not its presence.
  ui::Color invalidPasswordColour() const {
    return *tester->widget<ui::Text>(ui::find::text("Invalid Password")).args.style.color;
  }
  ui::EditableTextState& field() const {
    return tester->state<ui::EditableTextState>(ui::find::byType<ui::EditableText>());
  }
  // As the input method types and presses Enter.
  void type(const std::u16string& text) {
    // Sets the whole text and does not append: typing "right" after "wrong!" leaves "right".
    field().updateEditingValue(ui::TextEditingValue::fromText(text));
    settle();
  }
  void pressEnter() {
    field().performAction(ui::TextInputAction::done);
    settle();
  }
  std::vector<std::string> submittedPasswords() {
    std::vector<std::string> passwords;
    for (const json& message : sentNamed("getPasswordComplete")) passwords.push_back(message["password"]);
    return passwords;
  }

  double topOf(const ui::Finder& finder) const { return tester->getRect(finder).top; }

  // Must stay above the scope below, whose initializer uses its path; members are built in the
  // order of their declaration.
  testing::ScratchFolder scratch;
  // The page organizer's thumbnails are written there.
  testing::TemporaryFolderScope temporaryFolderScope{scratch.path()};
  WorkspaceEnvironment environment;
  std::shared_ptr<EditorWorkspace> workspace;
  std::unique_ptr<ui::WidgetTester> tester;
};

TEST_F(WorkspaceContentsTest, ShowsNothingWhileOpeningThenAsksForThePasswordWithoutAnError) {
  Editor& editor = show();
  EXPECT_TRUE(workspace->isLoaded()) << "showing the contents starts loading";
  EXPECT_TRUE(editor.loading());
  EXPECT_FALSE(tester->any(ui::find::byType<PasswordView>()));
  EXPECT_FALSE(tester->any(ui::find::byType<FailureView>()));
  EXPECT_FALSE(tester->any(ui::find::byType<Arena>()));

  askForPassword();
  ASSERT_TRUE(tester->any(ui::find::byType<PasswordView>()));
  EXPECT_TRUE(tester->any(ui::find::text("/docs/report.pdf")));
  EXPECT_TRUE(tester->any(ui::find::text("This document is password protected:")));
  // The first question is not an answer to a wrong password, so the error stays invisible.
  EXPECT_EQ(invalidPasswordColour(), ui::Colors::transparent);
  EXPECT_TRUE(unlockEnabled());
  EXPECT_TRUE(field().hasFocus());
}

TEST_F(WorkspaceContentsTest, AWrongPasswordIsShownUntilTheTextChangesAndTheRightOneOpens) {
  show();
  askForPassword();
  type(u"wrong");
  tester->tap(ui::find::text("UNLOCK"));
  settle();
  EXPECT_FALSE(unlockEnabled()) << "busy while unlocking";
  EXPECT_TRUE(submittedPasswords().empty());
  // The password is held back for this time after the tap. That is why nothing had been submitted
  // above, although the button was already off.
  settle(PasswordView::kUnlockingTime);
  EXPECT_EQ(submittedPasswords(), std::vector<std::string>{"wrong"});
  EXPECT_TRUE(unlockEnabled()) << "no answer yet";

  // A second question after a submission means the password was wrong. The text stays for
  // correcting, and the button stays off until it changes, as the same password would fail again.
  askForPassword();
  EXPECT_EQ(field().value().text, u"wrong");
  EXPECT_EQ(invalidPasswordColour(), ui::Theme::of(tester->element(ui::find::byType<PasswordView>())).colorScheme.error);
  EXPECT_FALSE(unlockEnabled());

  type(u"wrong!");
  EXPECT_EQ(invalidPasswordColour(), ui::Colors::transparent);
  EXPECT_TRUE(unlockEnabled());

  // Enter submits too.
  type(u"right");
  // Enter goes the same way as the button, with the same wait before the password is sent.
  pressEnter();
  settle(PasswordView::kUnlockingTime);
  EXPECT_EQ(submittedPasswords(), (std::vector<std::string>{"wrong", "right"}));
  open();
  EXPECT_FALSE(tester->any(ui::find::byType<PasswordView>()));
  EXPECT_TRUE(tester->any(ui::find::byType<Arena>()));
}

// The unlock wait may outlast the tab: the password still goes out, and
// nothing touches the released screen or tab.
TEST_F(WorkspaceContentsTest, APasswordOnItsWaySurvivesTheTabGoingAway) {
  show();
  askForPassword();
  type(u"late");
  tester->tap(ui::find::text("UNLOCK"));
  pump(ui::SizedBox::expand());
  // The screen is already replaced, so this lets go of the test's own hold on the workspace while
  // the wait is still running.
  workspace.reset();
  settle(PasswordView::kUnlockingTime);
  EXPECT_EQ(submittedPasswords(), std::vector<std::string>{"late"});
}

TEST_F(WorkspaceContentsTest, AFailedDocumentShowsItsURLAlone) {
  show();
  askForPassword();
  type(u"secret");
  pressEnter();
  settle(PasswordView::kUnlockingTime);
  // The failure comes after a submitted password, so the password view has to give way without
  // another question.
  send(json{{"_name", "/DidFinishLoading"}, {"_success", false}, {"_errorCode", 4}});
  EXPECT_FALSE(tester->any(ui::find::byType<PasswordView>()));
  EXPECT_TRUE(tester->any(ui::find::text("Can't open this file")));
  EXPECT_TRUE(tester->any(ui::find::text("\"/docs/report.pdf\"")));
}

// A new document has no URL: what failed to open is named by the files it
// was to be made from.
TEST_F(WorkspaceContentsTest, AFailedNewDocumentNamesItsFiles) {
  // The middle input is pasted text without a URL and is left out of the message. The other two
  // appear in their order, in quotes and separated by a comma.
  const json inputs = {{{"format", "unknown"}, {"url", "/docs/notes.txt"}},
                       {{"format", "text"}, {"data", "pasted"}},
                       {{"format", "unknown"}, {"url", "/docs/letter.doc"}}};
  show(std::make_shared<EditorWorkspace>(DocumentInitialParams::fromNewDocumentInput(inputs), json::object(),
                                         environment));
  send(json{{"_name", "/DidFinishLoading"}, {"_success", false}, {"_errorCode", 3}});
  EXPECT_TRUE(tester->any(ui::find::text("Can't open this file")));
  EXPECT_TRUE(tester->any(ui::find::text("\"/docs/notes.txt\", \"/docs/letter.doc\"")));
}

TEST_F(WorkspaceContentsTest, TheEditingPagesFlagChoosesThePageAndTheArenaKeepsItsState) {
  struct Case {
    std::vector<bool> flags;
    bool organizerShown;
  };
  // The longer rows change the flag again after 50 ms, and the last value decides the page: true
  // then false ends at the arena, with a third true at the organizer.
  for (const Case& c : {Case{{true}, true}, Case{{true, false}, false}, Case{{true, false, true}, true}}) {
    SCOPED_TRACE(c.flags.size());
    show();
    open();
    // Its address is compared after the turns: the same state object means the arena was kept, not
    // built anew.
    auto& arena = tester->state<ui::StateBase>(ui::find::byType<Arena>());
    for (bool flag : c.flags) {
      workspace->isEditingPages().setValue(flag);
      settle(milliseconds(50));
    }
    settle(WorkspaceContents::kPageTurnTime);
    tester->pumpAndSettle();
    ASSERT_TRUE(tester->any(ui::find::byType<Arena>())) << "kept while off screen";
    EXPECT_EQ(&tester->state<ui::StateBase>(ui::find::byType<Arena>()), &arena);
    // The arena is laid out only while it is on screen.
    if (c.organizerShown) {
      EXPECT_EQ(topOf(ui::find::byType<PageOrganizer>()), 0);
    } else {
      EXPECT_EQ(topOf(ui::find::byType<Arena>()), 0);
      EXPECT_FALSE(tester->any(ui::find::byType<PageOrganizer>()));
    }
    // show() replaces the workspace before the tester, so the old tree is released here while its
    // workspace still exists.
    tester.reset();
    loop.runUntilIdle();
  }
}

TEST_F(WorkspaceContentsTest, TheModeBarsSlideInWithTheirMode) {
  Editor& editor = show();
  open();
  const ui::Finder annotationBar = ui::find::byKey(ui::ValueKey("AnnotationModebar"));
  const ui::Finder contentBar = ui::find::byKey(ui::ValueKey("ContentModebar"));
  EXPECT_EQ(topOf(annotationBar), Arena::kModebarHiddenTop);
  // The window is 800 wide, so a bar of 480 starts at (800 - 480) / 2 = 160. With its top at -40
  // and a height of 32 it ends at -8, above the visible area.
  EXPECT_EQ(tester->getRect(annotationBar), ui::Rect::fromLTWH(160, -40, 480, 32)) << "centred, out of sight";

  // The bars rebuild in one frame; their slide starts with the next.
  auto enter = [&](Mode& mode) {
    editor.modeNotifier().setValue(&mode);
    settle();
    settle();
  };
  enter(editor.annotationMode());
  // Halfway through the slide the bar must be strictly between its two places, which a jump to the
  // end would not satisfy.
  settle(Arena::kModebarSlideTime / 2);
  EXPECT_GT(topOf(annotationBar), Arena::kModebarHiddenTop);
  EXPECT_LT(topOf(annotationBar), Arena::kModebarShownTop);
  settle(Arena::kModebarSlideTime / 2);
  EXPECT_EQ(topOf(annotationBar), Arena::kModebarShownTop);
  EXPECT_EQ(topOf(contentBar), Arena::kModebarHiddenTop);

  enter(editor.contentMode());
  settle(Arena::kModebarSlideTime);
  EXPECT_EQ(topOf(annotationBar), Arena::kModebarHiddenTop);
  // Centred in the same way: (800 - 240) / 2 = 280.
  EXPECT_EQ(tester->getRect(contentBar), ui::Rect::fromLTWH(280, 4, 240, 32));
}

TEST_F(WorkspaceContentsTest, TheAddSignatureHookOpensNothingOnceItsArenaHasGone) {
  Editor& editor = show();
  open();
  ASSERT_TRUE(addSignatureDialogHook());
  std::shared_ptr<EditorWorkspace> other = makeWorkspace("/docs/other.pdf");
  // The hook is one for the whole program while arenas are several, so a call for another editor
  // has to return a completed future at once.
  EXPECT_TRUE(addSignatureDialogHook()(other->editor()).isCompleted()) << "not this arena's editor";
  // Takes the arena down but leaves the hook set, so the next call reaches a hook whose arena is
  // gone.
  pump(ui::SizedBox::expand());
  ui::Future<void> answer = addSignatureDialogHook()(editor);
  EXPECT_TRUE(answer.isCompleted());
  // The hook outlives the test, so it is cleared for the tests that follow.
  addSignatureDialogHook() = nullptr;
}

// Selecting another tab sends the left document to the background; coming
// back brings it to the foreground with the keyboard focus. Only changes
// switch.
TEST_F(WorkspaceContentsTest, TheTabsSelectionMovesItsEditorBetweenForegroundAndBackground) {
  TabModelEnvironment tabs;
  tabs.workspaces.withURL = [this](const std::string& url, const json& state) -> WorkspacePtr {
    if (url == "other") return std::make_shared<testing::FakeWorkspace>(url, state);
    return makeWorkspace(url);
  };
  tabs.isWindowClosing = [] { return false; };
  tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
  {
    TabModel model({}, json::parse(R"([{"type": "workspace", "url": "/docs/report.pdf", "selected": true},
                                       {"type": "workspace", "url": "other"}])"),
                   std::move(tabs));
    // The cast holds because the factory above makes an EditorWorkspace for this URL; the fake one
    // answers to "other".
    auto document = std::static_pointer_cast<EditorWorkspace>(model.tabs()[0]);
    pump(std::make_shared<TabContentsContainer>(model));
    open();
    ASSERT_TRUE(tester->any(ui::find::byType<EditorWidget>()));
    auto lifeCycles = [&] {
      std::vector<std::string> states;
      for (const json& message : sentNamed("/LifeCycle.Set")) states.push_back(message["state"]);
      return states;
    };
    // Showing the selected tab for the first time is not a change, so no state has been sent.
    EXPECT_TRUE(lifeCycles().empty());

    model.select(model.tabs()[1]);
    settle();
    // Takes the focus away by hand, so that finding it on the document later proves that selecting
    // the tab brought it back.
    document->editor().focusNode().unfocus();
    settle();
    ASSERT_FALSE(document->editor().focusNode().hasFocus());
    model.select(document);
    settle();
    EXPECT_EQ(lifeCycles(), (std::vector<std::string>{"background", "foreground"}));
    EXPECT_TRUE(document->editor().focusNode().hasFocus()) << "the document takes the keyboard";
    // The tester outlives this block but the model does not, so the container made with the model
    // leaves the tree first.
    pump(ui::SizedBox::expand());
    ui::unawaited(document->editor().close());
    loop.runUntilIdle();
  }
  Prefs::resetForTesting();
}

}  // namespace
}  // namespace folivra
