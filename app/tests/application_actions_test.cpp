// The application's action table and keys on a started window: the real
// tab model on the root screen, the fake host, the fake engine behind the
// one real document tab, and fake tabs for the documents commands open.

#include "window_actions/application_actions.h"
#include "window_actions/intent_dispatch.h"
#include "window_actions/widget_action_lookup.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "about_dialog.h"
#include "actions/intents.h"
#include "app.h"
#include "base/src/open_url.h"
#include "base/src/svg_icon.h"
#include "base/src/undo_manager.h"
#include "home/home_tab.h"
#include "pdf/src/annotation/annotation_prefs.h"
#include "pdf/src/annotation/signature_sample.h"
#include "pdf/src/bucket.h"
#include "pdf/src/content/content_prefs.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/element_type.h"
#include "pdf/src/locked_page_copy.h"
#include "pdf/src/page.h"
#include "pdf/src/processor.h"
#include "pdf/src/viewport.h"
#include "prefs.h"
#include "prefs_dialog.h"
#include "review_prompt.h"
#include "search_history.h"
#include "system.h"
#include "tabs/tab_model.h"
#include "test_paths.h"
#include "tests/support/fake_engine.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/temporary_folder_scope.h"
#include "tests/support/window_on_screen.h"
#include "trace/telemetry.h"
#include "trace/tracer.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/key.h"
#include "ui/widgets/text_editing_controller.h"
#include "ui/widgets/text_field.h"
#include "window.h"
#include "workspace/arena/find/searcher.h"
#include "workspace/arena/sidebar/sidebar_data.h"
#include "workspace/password_view.h"
#include "workspace/window_editor_services.h"
#include "workspace/workspace.h"

namespace folivra {
namespace {

using nlohmann::json;
using Key = ui::LogicalKeyboardKey;

// The one URL for which the fixture builds a document tab with an editor; other URLs get a
// FakeWorkspace.
const std::string kDocument = "/docs/report.pdf";

// Starts a window on a Home tab and a document tab and records what its commands cause. Host calls
// and engine requests end in the two fakes, browser addresses in openedAddresses, document dialogs
// in dialogs and new documents in newDocuments. The document stays loading until a test calls
// open(), so a test can also look at the state before that. Commands go through run(), which
// returns once their work has settled.
class ApplicationActionTableTest : public ::testing::Test {
 protected:
  // The replies must be in place before start(), because restoring the document tab already asks
  // for a connection. The id the host hands out is the one the fake engine was built with, so the
  // tab talks to that engine.
  ApplicationActionTableTest() {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    // The opener captures this fixture, which is why the destructor takes it away again.
    setURLOpenerForTesting([this](const std::string& address) { openedAddresses.push_back(address); });
    host.reply("/Connection.Create", json{{"connectionId", kConnection}});
    host.reply("/File.IsWritableFile", json{{"writable", true}});
    engine.replyLater("/Close");
    engine.replyLater("/Document.Save");
    start();
  }

  ~ApplicationActionTableTest() override {
    // Replacing the widget tree first lets go of the screens built on the tab and the window,
    // before either of them is dropped below.
    tester.pumpWidget(std::make_shared<ui::SizedBox>(ui::SizedBox::Args{}));
    documentTab.reset();
    SearchHistoryManager::resetForTesting();
    // The arena's mode bars read these stores; they listen to this window's
    // channel, so they go before it.
    AnnotationPrefs::resetForTesting();
    ContentPrefs::resetForTesting();
    SignatureSampleManager::resetForTesting();
    Prefs::resetForTesting();
    // The window goes before the loop is run empty, so work queued by its teardown finishes while
    // the tester and the fakes still exist. Prefs is reset a second time after that, so what the
    // teardown set does not reach the next test.
    window.reset();
    tester.loop().runUntilIdle();
    Prefs::resetForTesting();
    System::resetForTesting();
    ReviewPrompter::resetForTesting();
    Tracer::resetForTesting();
    Telemetry::resetForTesting();
    setURLOpenerForTesting(nullptr);
  }

  // A Home tab and the selected document tab, whose document is loading.
  void start() {
    // Attributes read as absent and writes finish at once, so a document opens without a stored
    // position and leaves nothing behind.
    WorkspaceEnvironment documents;
    documents.editorServices = windowEditorServices();
    documents.readAttribute = [](std::string, std::string) {
      return ui::Future<std::optional<std::string>>::fromValue(std::nullopt);
    };
    documents.writeViewportAttribute = [](std::string, std::string) { return ui::Future<void>::fromValue(); };
    // Each hook is set through a pointer into documents, so the loop has to come before documents
    // is moved into the factory. The name is captured by value because the hook runs long after
    // the loop has ended.
    for (auto [hook, name] : {std::pair(&documents.showDocumentProperties, "properties"),
                              std::pair(&documents.changePassword, "password"),
                              std::pair(&documents.compress, "compress"),
                              std::pair(&documents.choosePageToJump, "go to page")}) {
      *hook = [this, name](EditorWorkspace&) { dialogs.push_back(name); };
    }
    const WorkspaceFactory editors = EditorWorkspace::factory(std::move(documents));
    TabModelEnvironment environment;
    // The factory is captured by value since the environment outlives start(). The tab built for
    // kDocument is also kept in documentTab, which the tests and open() use; the cast would leave
    // it null if the factory gave another type.
    environment.workspaces.withURL = [this, editors](const std::string& url, const json& state) -> WorkspacePtr {
      if (url != kDocument) return std::make_shared<testing::FakeWorkspace>(url, state);
      documentTab = std::dynamic_pointer_cast<EditorWorkspace>(editors.withURL(url, state));
      return documentTab;
    };
    // Records the inputs and answers with a fake tab, so a test checks what would be given to the
    // engine without creating a document. The fake's URL is empty.
    environment.workspaces.withNewDocument = [this](const json& inputs) -> WorkspacePtr {
      newDocuments.push_back(inputs);
      return std::make_shared<testing::FakeWorkspace>("");
    };
    // The saved state restored here puts Home first and the document second and selected.
    // selectHome() and the tab lists expected in the tests depend on that order.
    window = testing::showStartedWindow(
        tester, messengers, host, testing::tabModelParts(std::move(environment)),
        {{"tabs", json::array({{{"type", "home"}}, {{"type", "workspace"}, {"url", kDocument}, {"selected", true}}})}});
    settle();
  }

  // Runs the queued work first, then pumps frames until the widgets are at rest, so a test can
  // check results right after it.
  void settle() {
    tester.loop().runUntilIdle();
    tester.pumpAndSettle();
  }

  // Sends an event as the engine would and returns once the window has handled it.
  void deliver(const json& event) {
    engine.send(event);
    settle();
  }

  // The engine opens the document tab's three pages.
  EditorWorkspace& open(bool dirty = false) {
    // Stacks three equal pages without gaps: the tops are at 0, 1066 and 2132, and the document is
    // 3 * 1066 = 3198 high. Ids count from 1, while the tests' page indexes count from 0.
    json pages = json::array();
    for (int i = 0; i < 3; ++i) {
      pages.push_back({{"id", i + 1}, {"x", 0.0}, {"y", 1066.0 * i}, {"width", 826.0}, {"height", 1066.0}});
    }
    deliver(json{{"_name", "documentDimensions"}, {"documentId", 5}, {"documentDirty", dirty},
                 {"width", 826.0}, {"height", 3 * 1066.0}, {"pageDimensions", pages}});
    // An EXPECT, since GoogleTest's ASSERT macros return without a value and cannot stand in a
    // function that returns a reference.
    EXPECT_TRUE(documentTab->success());
    return *documentTab;
  }

  // Dispatches from the window's root context, so the application's table is what answers rather
  // than an action nearer to the focus. The intent is dispatched even when its row is disabled,
  // and tests use that to show that nothing happens.
  void run(IntentPtr intent) {
    window->commands()->dispatch(std::move(intent), window->rootContext());
    settle();
  }

  // Throws std::bad_cast if the window was started with another tab model.
  TabModel& tabs() { return dynamic_cast<TabModel&>(*window->tabModel()); }

  // The tabs as "home/<mode>" or the document's URL, the selected one marked.
  std::vector<std::string> tabNames() {
    // For example, a selected Home tab on its split tool reads "*home/split", and a document tab
    // that is not selected reads "/docs/a.pdf". A tab that is not a HomeTab is taken to be a
    // Workspace without a check, so a third kind of tab would need a branch here.
    std::vector<std::string> names;
    for (const TabPtr& tab : tabs().tabs()) {
      auto* home = dynamic_cast<HomeTab*>(tab.get());
      std::string name = home ? "home/" + home->activeMode().id : static_cast<Workspace&>(*tab).url();
      names.push_back((tab == tabs().selectedOrNull() ? "*" : "") + name);
    }
    return names;
  }

  void selectHome() {
    // Takes the first tab to be the Home tab, as start() arranges; do not use it after a test has
    // closed that tab.
    tabs().select(tabs().tabs().front());
    settle();
  }

  // Whether the root table has an enabled action for the intent now.
  static bool enabled(const Intent& intent) {
    // The map is keyed by type, and typeid on the reference gives the concrete intent's type, not
    // Intent. A missing row reads as false just like a disabled one; the count at the end of the
    // table test tells the two apart.
    const ActionMap& actions = ApplicationActionManager::instance().actions();
    auto found = actions.find(typeid(intent));
    return found != actions.end() && found->second->isEnabled(intent);
  }

  std::size_t hostSent(std::string_view name) const { return host.receivedNamed(name).size(); }

  // Shared by the host's reply to a connection request and the fake engine below. If the two
  // differed, the tab's messages would miss the engine.
  static constexpr int kConnection = 7;
  // Members are built in this order and destroyed in reverse: the folder exists before the scope
  // that points to it, and the messengers before the host and the engine that are built on them.
  testing::ScratchFolder scratch;
  // The sidebar's and the page organizer's thumbnails are written there.
  testing::TemporaryFolderScope temporaryFolderScope{scratch.path()};
  ui::WidgetTester tester;  // its loop is the test's loop
  testing::LogCapture log;
  ui::MessengerPair messengers;
  testing::FakeHost host{messengers.host()};
  testing::FakeEngine engine{messengers.host(), kConnection};
  std::unique_ptr<ApplicationWindow> window;
  // Set by the workspace factory while the window starts. It shares ownership of the tab, so the
  // destructor has to drop it before the window.
  std::shared_ptr<EditorWorkspace> documentTab;
  std::vector<std::string> dialogs;
  // The inputs of each new document asked for, oldest first. Tests that run several cases clear it
  // between them.
  std::vector<json> newDocuments;
  std::vector<std::string> openedAddresses;
};

// How a row is enabled: with a loaded document outside the organizer only,
// always, or never (left to the screens).
enum class Enabled { document, always, never };

// An intent ready to be asked about, with the states in which its row should be enabled.
struct Row {
  IntentPtr intent;
  Enabled enabled;
};

// Appends one default-built intent for each type, in the order given. Intents whose constructors
// need arguments are written out in tableRows() instead.
template <class... Intents>
void addRows(std::vector<Row>& rows, Enabled enabled) {
  (rows.push_back({std::make_shared<Intents>(), enabled}), ...);
}

// Every row of the table but Save, which has a condition of its own.
std::vector<Row> tableRows() {
  // The arguments only make the intents valid to build, since these rows are asked whether they
  // are enabled and are not run. The two tab rows carry a null tab and are still expected to be
  // enabled.
  std::vector<Row> rows = {
      {std::make_shared<DocumentOpenIntent>(std::vector<std::string>{"/docs/a.pdf"}, "Native"), Enabled::always},
      {std::make_shared<DocumentChooseFilesIntent>("Shortcuts"), Enabled::always},
      {std::make_shared<DocumentNewIntent>(std::make_shared<json>(json::array())), Enabled::always},
      {std::make_shared<DocumentShowInFinderIntent>(), Enabled::document},
      {std::make_shared<TabCloseOtherTabsIntent>(nullptr), Enabled::always},
      {std::make_shared<TabCloseRightTabsIntent>(nullptr), Enabled::always},
      {std::make_shared<SearchWithGoogleIntent>("x"), Enabled::always},
      {std::make_shared<PerformDragOperationIntent>(std::vector<std::string>{}), Enabled::always},
      {std::make_shared<DraggingEnteredIntent>(ui::Offset{1, 2}), Enabled::always},
      {std::make_shared<DraggingUpdatedIntent>(ui::Offset{1, 2}), Enabled::always},
  };
  // Undo, Redo and Find Next belong here although they concern a document: their rows stay enabled
  // without one, and running them then has no effect. The crash and exception rows can be listed
  // because no test dispatches them.
  addRows<DocumentNewEmptyIntent, DocumentNewFromImagesIntent, DocumentNewFromFileIntent,
          DocumentNewFromClipboardIntent, TabNewIntent, TabCloseIntent, TabNextIntent, TabPrevIntent,
          WindowCloseIntent, WindowCloseAllIntent, WindowMinimizeIntent, WindowZoomIntent, WindowSystemMenuIntent,
          ViewToggleTitlebarIntent, ViewToggleFullScreenIntent, ViewThemeModeLightIntent, ViewThemeModeDarkIntent,
          ViewThemeModeSystemIntent, UndoIntent, RedoIntent, FindNextIntent, FindPrevIntent, ToolMergeIntent,
          ToolSplitIntent, ToolBatchCompressIntent, ToolBatchChangePasswordIntent, ToolBatchConvertIntent,
          ToolBatchSignIntent, HelpCenterIntent, HelpGetStartedIntent, HelpPrivacyPolicyIntent,
          HelpTermsOfServiceIntent, HelpFeedbackIntent, HelpRateIntent, PrefsIntent, AboutIntent,
          CheckUpdatesIntent, DebugIntent, DebugCrashIntent, DebugThrowExceptionIntent,
          DebugPrintInternalStatesIntent, DraggingExitedIntent, DictionaryLookUpIntent>(rows, Enabled::always);
  addRows<DocumentSaveAsIntent, DocumentShowPropertiesIntent, PrintIntent, CompressIntent, ChangePasswordIntent,
          ViewSinglePageIntent, ViewTwoPagesIntent, ViewZoomInIntent, ViewZoomOutIntent, ViewZoom75Intent,
          ViewZoom100Intent, ViewZoom200Intent, ViewZoomFitWidthIntent, ViewZoomFitPageIntent, SidebarNoneIntent,
          SidebarOutlineIntent, SidebarThumbsIntent, SidebarAnnotationsIntent, PageNextIntent, PagePrevIntent,
          PageFirstIntent, PageLastIntent, PageUpIntent, PageDownIntent, PageBackIntent, PageForwardIntent,
          PageChooseToJumpIntent, OutlineItemAddIntent, FindIntent, AnnotateHighlightIntent, AnnotateUnderlineIntent,
          AnnotateStrikeoutIntent, AnnotateTextIntent, AnnotatePenIntent, AnnotateEraserIntent, AnnotateNoteIntent,
          AnnotateStampIntent, AnnotateSignatureIntent, AnnotateRectangleIntent, AnnotateOvalIntent,
          AnnotateLineIntent, AnnotateArrowIntent, EditContentTextIntent, EditContentImageIntent,
          EditContentLinkIntent, EditContentRedactIntent, ToolToggleOrganizerIntent>(rows, Enabled::document);
  // These four have rows that stay disabled in the table, so the command is left to whichever
  // screen has the focus. They still count towards the table's size.
  addRows<CutIntent, CopyIntent, PasteIntent, SelectAllIntent>(rows, Enabled::never);
  return rows;
}

TEST_F(ApplicationActionTableTest, EveryRowIsEnabledAsItsKindSays) {
  // The intents are built once and asked again in every state, so a difference between states
  // comes from the window and not from the intent.
  const std::vector<Row> rows = tableRows();
  // Each state as the selected tab shows it; a document row runs only on a
  // loaded document outside the page organizer.
  struct State {
    // A step of one walk through the window: enter starts from what the state before it left, so
    // the order of the list matters.
    const char* name;
    std::function<void()> enter;
    bool documentRows;
  };
  // For example, PrintIntent is expected to be disabled, enabled, disabled, disabled over these
  // four states, PrefsIntent enabled in all of them and CutIntent in none.
  const State states[] = {
      {"loading", [] {}, false},
      {"loaded", [this] { open(); }, true},
      {"organizer", [this] { documentTab->isEditingPages().setValue(true); }, false},
      {"home", [this] {
         // The organizer is closed first, so the document rows are disabled here because of the
         // Home tab alone.
         documentTab->isEditingPages().setValue(false);
         selectHome();
       }, false},
  };
  for (const State& state : states) {
    state.enter();
    for (const Row& row : rows) {
      // An Enabled::never row fails both halves, so it is expected to be disabled in every state.
      const bool expected = row.enabled == Enabled::always || (row.enabled == Enabled::document && state.documentRows);
      EXPECT_EQ(enabled(*row.intent), expected) << row.intent->typeName() << " while " << state.name;
    }
  }
  // Commands of the screens have no row here.
  const ActionMap& actions = ApplicationActionManager::instance().actions();
  // Looked up by type, without building an intent: the table must hold no entry for them at all,
  // not merely a disabled one.
  for (const std::type_index& screens : {std::type_index(typeid(DeleteIntent)), std::type_index(typeid(EditIntent)),
                                          std::type_index(typeid(ShowContextMenuIntent))}) {
    EXPECT_FALSE(actions.contains(screens)) << screens.name();
  }
  // The one extra is Save. A row added to the application's table without an entry in tableRows()
  // makes this fail, and so does a row listed here that the table lacks, which an Enabled::never
  // check alone would let through.
  EXPECT_EQ(actions.size(), rows.size() + 1) << "a row without a case above, besides Save";
}

TEST_F(ApplicationActionTableTest, SaveRunsOnChangesOrAFocusedFormField) {
  // Takes the conditions one at a time: a focused form field on a clean document, neither, then
  // changes alone. Either of the two enables Save, and showing the organizer overrides them.
  open();
  const DocumentSaveIntent save;
  EXPECT_FALSE(enabled(save)) << "clean";
  deliver(json{{"_name", "formFocusChange"}, {"focused", true}});
  EXPECT_TRUE(enabled(save)) << "clean, a form field focused";
  deliver(json{{"_name", "formFocusChange"}, {"focused", false}});
  EXPECT_FALSE(enabled(save));
  deliver(json{{"_name", "/Document.OnDirtyChanged"}, {"dirty", true}});
  // An ASSERT, because the save below would not run from a disabled row and the later checks would
  // then fail for the wrong reason.
  ASSERT_TRUE(enabled(save)) << "dirty";

  run(std::make_shared<DocumentSaveIntent>());
  const auto saves = engine.receivedNamed("/Document.Save");
  ASSERT_EQ(saves.size(), 1u);
  // A plain save goes to the document's own URL, while Save As sends the chosen path.
  EXPECT_EQ(saves[0]["url"], kDocument);
  documentTab->isEditingPages().setValue(true);
  EXPECT_FALSE(enabled(save)) << "dirty, organizer shown";
}

// A note's comment typed in its panel is a change the document has not heard
// of yet: Save runs on it while the text differs from the comment, and the
// save writes it.
TEST_F(ApplicationActionTableTest, SaveRunsOnANotesCommentStillBeingTyped) {
  // The stores and the note's record are set up before the document opens, so the page's
  // annotations can be read from the engine afterwards.
  engine.serveElementStores();
  engine.addRecord(1, "ANNOTATION",
                   {{"id", 1},
                    {"type", "Text"},
                    {"rect", {100, 100, 124, 124}},
                    {"C", 0xFFFF0000u},
                    {"Contents", "Read"}});
  // As the engine does, the change marks the document before it is answered.
  engine.replyLater("/Update", [this](const json& request) {
    engine.send(json{{"_name", "/Document.OnDirtyChanged"}, {"dirty", true}});
    // Echoes the changed properties back as the stored ones, so the editor sees its update
    // accepted.
    return json{{"data", {{"props", request["props"]}}}};
  });
  Editor& editor = open().editor();
  // Only starts the read. The future has its value once the loop has run, so settle() must come
  // before value().
  auto loading = editor.document().pages().at(0)->annotations().elements();
  settle();
  ASSERT_EQ(loading.value().size(), 1u);
  // Selecting the note shows the panel that holds its comment field; the field is looked up after
  // the selection has settled.
  ui::unawaited(editor.select(loading.value().front()));
  settle();
  const auto field = ui::find::byKey(ui::ValueKey(std::string("NoteComment")));
  ASSERT_EQ(tester.elements(field).size(), 1u);
  // Replaces the field's whole text and puts the caret at its end, through the call that input
  // arrives by. The text is UTF-16 because the selection counts in those units: u"Typed" puts the
  // caret at 5.
  const auto type = [&](const std::u16string& text) {
    tester.state<ui::TextFieldState>(field).editableText()->updateEditingValue(
        {text, ui::TextSelection::collapsed(int(text.size())), ui::TextRange::empty()});
    settle();
  };
  const DocumentSaveIntent save;
  EXPECT_FALSE(enabled(save)) << "the comment as read";
  type(u"Typed");
  EXPECT_TRUE(enabled(save)) << "typing";
  // The comparison is with the comment's present text, not with whether anything was typed, so
  // going back to "Read" disables Save again.
  type(u"Read");
  EXPECT_FALSE(enabled(save)) << "typed back to the comment as read";
  type(u"Typed");
  // The document is still clean although Save was just enabled, so it was the typed text alone
  // that enabled it.
  ASSERT_FALSE(editor.document().dirty());

  // Goes through the key rather than run(), so the shortcut must find Save enabled by the typing
  // while the focus is still in the text field.
  tester.sendKey(Key::keyS, {.control = true});
  settle();
  const auto updates = engine.receivedNamed("/Update");
  ASSERT_EQ(updates.size(), 1u);
  // Just the changed property is sent, not the whole record.
  EXPECT_EQ(updates[0]["props"], json({{"Contents", "Typed"}}));
  EXPECT_EQ(engine.receivedNamed("/Document.Save").size(), 1u);
}

TEST_F(ApplicationActionTableTest, DocumentRowsGoThroughTheHostsPanelsAndClipboard) {
  open();
  // A cancelled panel opens nothing; chosen files open as tabs.
  host.reply("/OpenPanel.Open", json::object());
  run(std::make_shared<DocumentChooseFilesIntent>("Shortcuts"));
  EXPECT_EQ(tabNames(), (std::vector<std::string>{"home/default", "*" + kDocument}));
  const json asked = host.receivedNamed("/OpenPanel.Open").at(0);
  EXPECT_EQ(asked["allowedFileTypes"], json::array({"pdf"}));
  EXPECT_EQ(asked["allowsMultipleSelection"], true);
  host.reply("/OpenPanel.Open", json{{"items", {"/docs/a.pdf", "/docs/b.pdf"}}});
  run(std::make_shared<DocumentChooseFilesIntent>("Shortcuts"));
  // The chosen files need more than run()'s settling, so this waits until they have opened. Both
  // become tabs after the existing ones, and the last is selected.
  testing::settleUntilOpened(tester, *window);
  EXPECT_EQ(tabNames(), (std::vector<std::string>{"home/default", kDocument, "/docs/a.pdf", "*/docs/b.pdf"}));

  // New documents: the inputs each row gives the engine.
  struct Case {
    // A null inputs means that no document may be made, while an empty array means one is made
    // from nothing. Cancelling the image panel gives the first; an empty clipboard gives the
    // second.
    const char* row;
    IntentPtr intent;
    json panelItems;
    json clipboard;
    json inputs;
  };
  const json clipItem = {{"format", "PNG"}, {"url", "/tmp/clip.png"}};
  const Case cases[] = {
      {"empty", std::make_shared<DocumentNewEmptyIntent>(), nullptr, nullptr, json::array()},
      {"images", std::make_shared<DocumentNewFromImagesIntent>(), {"/p/a.png", "/p/b.jpg"}, nullptr,
       {{{"format", "image/*"}, {"url", "/p/a.png"}}, {{"format", "image/*"}, {"url", "/p/b.jpg"}}}},
      {"images, cancelled", std::make_shared<DocumentNewFromImagesIntent>(), json::array(), nullptr, nullptr},
      {"file", std::make_shared<DocumentNewFromFileIntent>(), {"/p/notes.txt"}, nullptr,
       {{{"format", "unknown"}, {"url", "/p/notes.txt"}}}},
      {"clipboard", std::make_shared<DocumentNewFromClipboardIntent>(), nullptr, {clipItem}, {clipItem}},
      {"clipboard, empty", std::make_shared<DocumentNewFromClipboardIntent>(), nullptr, json::array(),
       json::array()},
  };
  for (const Case& c : cases) {
    // Both replies are set anew for each case, so one case's files or clipboard cannot reach the
    // next. Where a case has null, the reply is an empty list.
    host.reply("/OpenPanel.Open", json{{"items", c.panelItems.is_null() ? json::array() : c.panelItems}});
    host.reply("/Clipboard.Read", json{{"data", c.clipboard.is_null() ? json::array() : c.clipboard}});
    newDocuments.clear();
    run(c.intent);
    EXPECT_EQ(newDocuments, c.inputs.is_null() ? std::vector<json>{} : std::vector<json>{c.inputs}) << c.row;
  }
  const auto panels = host.receivedNamed("/OpenPanel.Open");
  // The panels are counted over the whole test: 0 and 1 are the two runs of choosing files, 2 and
  // 3 the image cases, and 4 the file case.
  EXPECT_EQ(panels.at(2)["allowedFileTypes"],
            json::array({"jpg", "jpeg", "png", "bmp", "gif", "tiff", "tif"}));
  EXPECT_EQ(panels.at(4)["allowedFileTypes"], json::array({"jpg", "jpeg", "png", "bmp", "gif", "tiff", "tif",
                                                           "txt", "doc", "docx", "rtf", "rtfd"}));
  // The row asks for the clipboard's contents, not just the list of formats on it, because it
  // needs the items' URLs.
  EXPECT_EQ(host.receivedNamed("/Clipboard.Read").at(0)["formatsOnly"], false);
}

// Pages this run copied locked out of a protected document make a new
// document with their copy's password; a PDF another program put on the
// clipboard since, or pages copied in the clear, go as they came.
TEST_F(ApplicationActionTableTest, ANewDocumentFromThisRunsLockedPagesOpensThemWithTheirPassword) {
  open();
  // The shared processor, which tells whether the clipboard's PDF is locked.
  static constexpr int kProcessor = 9;
  // A second fake engine on its own connection, so questions about the clipboard's file are
  // answered apart from those about the open document.
  testing::FakeEngine processor{messengers.host(), kProcessor};
  // Replaces the fixture's fixed reply. The document tab got its connection when the window
  // started, so only connections made from here on are affected; type 1 gets the processor's id.
  host.reply("/Connection.Create", [](const json& request) {
    return json{{"connectionId", request["connectionType"] == 1 ? kProcessor : kConnection}};
  });
  // An instance left from before would not ask for a connection again; after the reset, init()
  // goes through the reply above.
  Processor::resetForTesting();
  ui::unawaited(Processor::instance().init());
  settle();
  const json pdf = {{"format", "pdf"}, {"url", "/tmp/clip.pdf"}};
  // The expected input is the clipboard's own item with the password added, so the format and the
  // URL must come through unchanged.
  json locked = pdf;
  locked["password"] = "copy secret";
  struct Case {
    const char* what;
    const char* copiedWith;
    bool encrypted;
    json input;
  };
  // The password is added only when both hold: this run remembers one and the file on the
  // clipboard is encrypted. The second and third cases each take away one of the two.
  const Case cases[] = {
      {"this run's locked copy", "copy secret", true, locked},
      {"an unprotected PDF since", "copy secret", false, pdf},
      {"pages copied in the clear", "", true, pdf},
  };
  host.reply("/Clipboard.Read", json{{"data", {pdf}}});
  for (const Case& c : cases) {
    // The remembered password and the processor's answer are set before the command runs, since it
    // consults both while it is handled.
    setLockedCopyPassword(c.copiedWith);
    processor.replyLater("/GetProperties", json{{"data", {{"encrypted", c.encrypted}}}});
    newDocuments.clear();
    run(std::make_shared<DocumentNewFromClipboardIntent>());
    // One document with one input. The explicit json::array keeps the single object inside a list,
    // which is the form the factory receives.
    EXPECT_EQ(newDocuments, std::vector<json>{json::array({c.input})}) << c.what;
  }
  // Both are process-wide. They are cleared here, while the local fake engine still exists, so
  // that later tests find neither the password nor a processor bound to a connection that has
  // gone.
  setLockedCopyPassword("");
  Processor::resetForTesting();
}

TEST_F(ApplicationActionTableTest, DocumentRowsActOnTheSelectedDocument) {
  open();
  // Save As: a cancelled panel saves nothing; a chosen path gets the copy.
  host.reply("/SavePanel.Open", json::object());
  // The cancelled run comes first, so the single save counted further down can only come from the
  // second panel.
  run(std::make_shared<DocumentSaveAsIntent>());
  EXPECT_TRUE(engine.receivedNamed("/Document.Save").empty());
  const json panel = host.receivedNamed("/SavePanel.Open").at(0);
  EXPECT_EQ(panel["allowedFileTypes"], json::array({"pdf"}));
  EXPECT_EQ(panel["nameField"], "report.pdf");
  host.reply("/SavePanel.Open", json{{"items", {"/out/copy.pdf"}}});
  run(std::make_shared<DocumentSaveAsIntent>());
  ASSERT_EQ(engine.receivedNamed("/Document.Save").size(), 1u);
  EXPECT_EQ(engine.receivedNamed("/Document.Save")[0]["url"], "/out/copy.pdf");

  // Show in Explorer: the intent's path when it has one.
  run(std::make_shared<DocumentShowInFinderIntent>());
  // A tab's own menu can name a file other than the selected document; without a path the row
  // falls back to the selected one, as the run before this shows.
  run(std::make_shared<DocumentShowInFinderIntent>("/other/tab.pdf"));
  const auto shown = host.receivedNamed("/FileViewer.Open");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0]["url"], kDocument);
  EXPECT_EQ(shown[1]["url"], "/other/tab.pdf");

  run(std::make_shared<PrintIntent>());
  ASSERT_EQ(hostSent("/Print"), 1u);
  EXPECT_EQ(host.receivedNamed("/Print")[0]["url"], kDocument);
  // These commands open dialogs, which the fixture's hooks replace with a note of their name. The
  // order of the list below is the order of the runs, so a row wired to the wrong hook shows up.
  for (IntentPtr intent : std::vector<IntentPtr>{std::make_shared<DocumentShowPropertiesIntent>(),
                                                 std::make_shared<ChangePasswordIntent>(),
                                                 std::make_shared<CompressIntent>(),
                                                 std::make_shared<PageChooseToJumpIntent>()}) {
    run(intent);
  }
  EXPECT_EQ(dialogs, (std::vector<std::string>{"properties", "password", "compress", "go to page"}));
}

TEST_F(ApplicationActionTableTest, ViewRowsChangeTheViewport) {
  EditorWorkspace& workspace = open();
  PDFViewport& viewport = *workspace.viewport();
  // Sets a known zoom first, since the document may have opened fitted to the window. The two
  // steps then multiply: 1 * 1.1 * 1.1, about 1.21.
  run(std::make_shared<ViewZoom100Intent>());
  run(std::make_shared<ViewZoomInIntent>());
  run(std::make_shared<ViewZoomInIntent>());
  EXPECT_DOUBLE_EQ(viewport.zoom(), 1.1 * 1.1);
  struct Case {
    IntentPtr intent;
    double zoom;
  };
  // The order matters for zooming out: it follows the 100% row, so one step gives 1 * 0.9 = 0.9.
  // The other rows set their zoom outright, whatever it was before.
  const Case zooms[] = {{std::make_shared<ViewZoom100Intent>(), 1},
                        {std::make_shared<ViewZoomOutIntent>(), 0.9},
                        {std::make_shared<ViewZoom75Intent>(), 0.75},
                        {std::make_shared<ViewZoom200Intent>(), 2}};
  for (const Case& c : zooms) {
    run(c.intent);
    EXPECT_DOUBLE_EQ(viewport.zoom(), c.zoom) << c.intent->typeName();
  }
  run(std::make_shared<ViewZoomFitWidthIntent>());
  EXPECT_TRUE(workspace.fitToWidth());
  run(std::make_shared<ViewZoomFitPageIntent>());
  EXPECT_TRUE(workspace.fitToPage());

  // The engine hears of a change of layout once.
  auto layoutMessages = [&] { return engine.receivedNamed("viewport").size(); };
  // Opening and zooming may already have sent such messages, so the checks count from here and not
  // from zero.
  std::size_t before = layoutMessages();
  run(std::make_shared<ViewTwoPagesIntent>());
  EXPECT_TRUE(workspace.isTwoUpView());
  EXPECT_EQ(layoutMessages(), before + 1);
  run(std::make_shared<ViewTwoPagesIntent>());
  // Asking for the layout already shown sends nothing, so the count stays at one more than before.
  EXPECT_EQ(layoutMessages(), before + 1);
  run(std::make_shared<ViewSinglePageIntent>());
  run(std::make_shared<ViewSinglePageIntent>());
  EXPECT_FALSE(workspace.isTwoUpView());
  // Four runs in all but two changes, to two pages and back, hence two messages.
  EXPECT_EQ(layoutMessages(), before + 2);

  // The sidebar: a page intent shows that page, None hides it.
  SidebarData& sidebar = workspace.sidebar();
  struct SidebarCase {
    IntentPtr intent;
    bool visible;
    const SidebarTab* page;
  };
  // The thumbnails come after None, so that row has to show the hidden sidebar again as well as
  // switch its page. None has a null page because only the visibility matters there.
  const SidebarCase pages[] = {{std::make_shared<SidebarOutlineIntent>(), true, &SidebarTabs::outline},
                               {std::make_shared<SidebarAnnotationsIntent>(), true, &SidebarTabs::annotations},
                               {std::make_shared<SidebarNoneIntent>(), false, nullptr},
                               {std::make_shared<SidebarThumbsIntent>(), true, &SidebarTabs::thumbs}};
  for (const SidebarCase& c : pages) {
    run(c.intent);
    EXPECT_EQ(sidebar.visible(), c.visible) << c.intent->typeName();
    if (c.page) EXPECT_EQ(sidebar.activeTab(), *c.page) << c.intent->typeName();
  }
}

TEST_F(ApplicationActionTableTest, NavigationRowsMoveThroughTheDocument) {
  EditorWorkspace& workspace = open();
  PDFViewport& viewport = *workspace.viewport();
  struct Case {
    IntentPtr intent;
    int page;
  };
  // Page indexes count from 0, so the last of three is 2. Each move starts where the one before
  // ended: 2, back to 1, to 0, on to 1.
  const Case cases[] = {{std::make_shared<PageLastIntent>(), 2},
                        {std::make_shared<PagePrevIntent>(), 1},
                        {std::make_shared<PageFirstIntent>(), 0},
                        {std::make_shared<PageNextIntent>(), 1}};
  for (const Case& c : cases) {
    run(c.intent);
    EXPECT_EQ(viewport.mostVisiblePage(), c.page) << c.intent->typeName();
  }
  // Starts at the first page, where there is room to move down. The distance of one step is left
  // open; what is checked is that Page Up undoes Page Down exactly.
  run(std::make_shared<PageFirstIntent>());
  const double top = viewport.position().dy;
  run(std::make_shared<PageDownIntent>());
  const double down = viewport.position().dy;
  EXPECT_GT(down, top);
  run(std::make_shared<PageUpIntent>());
  EXPECT_DOUBLE_EQ(viewport.position().dy, top);
}

TEST_F(ApplicationActionTableTest, ToolRowsSwitchTheEditorOrTheHomeTab) {
  EditorWorkspace& workspace = open();
  Editor& editor = workspace.editor();
  run(std::make_shared<AnnotateSignatureIntent>());
  // Compares addresses: the editor must have switched to its own annotation mode object.
  EXPECT_EQ(&editor.mode(), &editor.annotationMode());
  // The element types are keyed by the intent's name, so the tool looked up here is the one that
  // belongs to the dispatched command.
  EXPECT_EQ(editor.mode().activeType(), workspace.elementTypes().at("AnnotateSignatureIntent"));
  run(std::make_shared<AnnotateSignatureIntent>());
  EXPECT_EQ(editor.mode().activeType(), nullptr) << "given again, the tool goes off";

  run(std::make_shared<ToolToggleOrganizerIntent>());
  EXPECT_TRUE(workspace.isEditingPages().value());
  run(std::make_shared<ToolToggleOrganizerIntent>());
  EXPECT_TRUE(workspace.isEditingPages().value()) << "a document row: it only shows the organizer";
  // Closed through the value itself, since the row is disabled while the organizer is shown and
  // cannot close it. The tab checks below start from the plain document.
  workspace.isEditingPages().setValue(false);

  // A batch tool opens a Home tab on it; with a Home tab selected it
  // switches that tab instead.
  run(std::make_shared<ToolSplitIntent>());
  // The document tab was selected, so the tool got a new Home tab at the end and the first Home
  // tab kept its mode.
  EXPECT_EQ(tabNames(), (std::vector<std::string>{"home/default", kDocument, "*home/split"}));
  run(std::make_shared<ToolBatchCompressIntent>());
  // Still three tabs: the selected "home/split" turned into "home/compress". A new tab, by
  // contrast, is added even while a Home tab is selected.
  EXPECT_EQ(tabNames(), (std::vector<std::string>{"home/default", kDocument, "*home/compress"}));
  run(std::make_shared<TabNewIntent>());
  EXPECT_EQ(tabNames(), (std::vector<std::string>{"home/default", kDocument, "home/compress", "*home/default"}));
}

TEST_F(ApplicationActionTableTest, TabRowsSelectAndClose) {
  open();
  // The files open after the tabs already there, in the order given, and the last one is selected.
  // The checks below start from these four tabs.
  run(std::make_shared<DocumentOpenIntent>(std::vector<std::string>{"/docs/a.pdf", "/docs/b.pdf"}, "Native"));
  testing::settleUntilOpened(tester, *window);
  EXPECT_EQ(tabNames(), (std::vector<std::string>{"home/default", kDocument, "/docs/a.pdf", "*/docs/b.pdf"}));
  run(std::make_shared<TabNextIntent>());
  EXPECT_EQ(tabNames().front(), "*home/default") << "after the last comes the first";
  run(std::make_shared<TabPrevIntent>());
  EXPECT_EQ(tabNames().back(), "*/docs/b.pdf");
  // Holds on to the tab after it closes, so the late commands below carry a tab that still exists
  // but is no longer in the model, not a null one.
  const TabPtr closed = tabs().selectedOrNull();
  run(std::make_shared<TabCloseIntent>());
  // Closing the last tab selects the one to its left.
  EXPECT_EQ(tabNames(), (std::vector<std::string>{"home/default", kDocument, "*/docs/a.pdf"}));
  // A tab's menu command that comes after its tab closed closes nothing.
  for (IntentPtr late : std::vector<IntentPtr>{std::make_shared<TabCloseOtherTabsIntent>(closed),
                                               std::make_shared<TabCloseRightTabsIntent>(closed)}) {
    run(late);
    EXPECT_EQ(tabNames(), (std::vector<std::string>{"home/default", kDocument, "*/docs/a.pdf"})) << late->typeName();
  }
  // Index 1 is the document. The selected tab to its right is closed, so the selection moves to
  // the tab the command was given for.
  run(std::make_shared<TabCloseRightTabsIntent>(tabs().tabs().at(1)));
  EXPECT_EQ(tabNames(), (std::vector<std::string>{"home/default", "*" + kDocument}));
  // Unlike closing to the right, this also closes the Home tab on the left.
  run(std::make_shared<TabCloseOtherTabsIntent>(tabs().tabs().at(1)));
  EXPECT_EQ(tabNames(), (std::vector<std::string>{"*" + kDocument}));
}

TEST_F(ApplicationActionTableTest, EditRowsUndoTheSelectedDocumentOnly) {
  EditorWorkspace& workspace = open();
  // A step whose inverse comes back as the step of the other stack.
  UndoManager& history = workspace.undoManager();
  // Declared before they are defined, because each step pushes the other and captures it by
  // reference. Both are locals, so the history may run them only within this test.
  std::vector<std::string> steps;
  std::function<ui::Future<void>()> undoStep, redoStep;
  undoStep = [&] {
    steps.push_back("undo");
    // Pushed while an undo is running, the step lands on the redo stack; pushed during a redo, it
    // goes back to the undo stack. The first push further down happens outside both and is an
    // ordinary undo step.
    history.push("Mark", redoStep);
    return ui::Future<void>::fromValue();
  };
  redoStep = [&] {
    steps.push_back("redo");
    history.push("Mark", undoStep);
    return ui::Future<void>::fromValue();
  };
  history.push("Mark", undoStep);
  run(std::make_shared<UndoIntent>());
  run(std::make_shared<RedoIntent>());
  EXPECT_EQ(steps, (std::vector<std::string>{"undo", "redo"}));

  run(std::make_shared<OutlineItemAddIntent>());
  // Adding an outline item also brings up the sidebar on its outline page.
  EXPECT_TRUE(workspace.sidebar().visible());
  EXPECT_EQ(workspace.sidebar().activeTab(), SidebarTabs::outline);

  // Consumed without effect and without a warning.
  const std::size_t lines = log.lines().size();
  run(std::make_shared<FindNextIntent>());
  run(std::make_shared<FindPrevIntent>());
  run(std::make_shared<DictionaryLookUpIntent>());
  EXPECT_EQ(log.lines().size(), lines);

  selectHome();
  run(std::make_shared<UndoIntent>());
  // The redo put a step back on the document's undo stack, so there was something to undo. The
  // count staying at 2 shows the command did not reach a document that is not selected.
  EXPECT_EQ(steps.size(), 2u) << "no document tab selected";
}

TEST_F(ApplicationActionTableTest, FindFocusesTheSearchFieldOfTheSelectedDocument) {
  EditorWorkspace& workspace = open();
  Searcher& searcher = workspace.searcher();
  // Text left in the field lets the selection be checked: "tax" has three characters, so all of it
  // selected is 0 to 3, and typing would replace it.
  searcher.textController().setText("tax");
  run(std::make_shared<FindIntent>());
  EXPECT_TRUE(searcher.focusNode().hasPrimaryFocus()) << "the title bar's field";
  EXPECT_FALSE(searcher.visible()) << "the pad waits for a search";
  EXPECT_EQ(searcher.textController().selection().start(), 0);
  EXPECT_EQ(searcher.textController().selection().end(), 3) << "the whole text selected";

  searcher.hide();
  selectHome();
  EXPECT_FALSE(enabled(FindIntent()));
  // Runs the command although its row is disabled, to show that a dispatch from the Home tab does
  // not bring up the hidden document's pad.
  run(std::make_shared<FindIntent>());
  EXPECT_FALSE(searcher.visible()) << "a Home tab selected";
}

TEST_F(ApplicationActionTableTest, WindowHelpAndApplicationRowsReachTheHostAndTheBrowser) {
  struct Case {
    IntentPtr intent;
    const char* message;
  };
  // These rows do no work in the window itself; each sends the host one message. The document is
  // still loading here, which these rows do not mind.
  const Case toHost[] = {{std::make_shared<WindowMinimizeIntent>(), "/Window.Minimize"},
                         {std::make_shared<WindowZoomIntent>(), "/Window.Zoom"},
                         {std::make_shared<WindowSystemMenuIntent>(), "/Window.ShowSystemMenu"},
                         {std::make_shared<ViewToggleFullScreenIntent>(), "/Window.ToggleFullScreen"},
                         {std::make_shared<CheckUpdatesIntent>(), "/Window.CheckForUpdates"}};
  for (const Case& c : toHost) {
    run(c.intent);
    EXPECT_EQ(hostSent(c.message), 1u) << c.intent->typeName();
  }
  // The command comes from a menu or a key, so the host is told not to place the system menu at
  // the pointer.
  EXPECT_EQ(host.receivedNamed("/Window.ShowSystemMenu")[0]["atPointer"], false);
  run(std::make_shared<ViewToggleTitlebarIntent>());
  EXPECT_FALSE(window->titlebarVisible().value());

  for (IntentPtr intent : std::vector<IntentPtr>{
           std::make_shared<HelpCenterIntent>(), std::make_shared<HelpGetStartedIntent>(),
           std::make_shared<HelpFeedbackIntent>(), std::make_shared<HelpPrivacyPolicyIntent>(),
           std::make_shared<HelpTermsOfServiceIntent>(), std::make_shared<SearchWithGoogleIntent>("A&B #1")}) {
    run(intent);
  }
  // Built from the same functions the application uses, so the checks cover the paths, the "from"
  // suffix and their order without fixing the base addresses.
  const std::string site = makerPageAddress("");
  const std::string from = "?from=Folivra-windows";
  // The search text is percent-encoded: & becomes %26, the space %20 and # %23. Left as they are,
  // & would start another query parameter and # would cut the rest off as a fragment.
  EXPECT_EQ(openedAddresses,
            (std::vector<std::string>{site + "/help" + from, site + "/help/get_started" + from,
                                      site + "/feedback" + from, site + "/privacy" + from, site + "/terms" + from,
                                      webSearchAddress("") + "A%26B%20%231"}));

  run(std::make_shared<PrefsIntent>());
  EXPECT_TRUE(tester.any(ui::find::byType<PrefsDialog>()));
  tester.tapAt({5, 5});
  settle();
  run(std::make_shared<AboutIntent>());
  EXPECT_TRUE(tester.any(ui::find::byType<AboutAppDialog>()));
  tester.tapAt({5, 5});
  settle();

  // Last: the window closes as its close button closes it.
  run(std::make_shared<WindowCloseIntent>());
  // Closing goes to the host as a request to save and hide; the window object itself stays until
  // the fixture drops it.
  EXPECT_EQ(hostSent("/Window.SaveAndHide"), 1u);
}

// Keys reach the table from wherever the focus is.
TEST_F(ApplicationActionTableTest, KeysRunTheirRows) {
  EditorWorkspace& workspace = open();
  Editor& editor = workspace.editor();
  // Control+Alt+S chooses the signature tool, not strikeout.
  EXPECT_TRUE(tester.sendKey(Key::keyS, {.control = true, .alt = true}));
  settle();
  EXPECT_EQ(editor.mode().activeType(), workspace.elementTypes().at("AnnotateSignatureIntent"));
  // The same keys again switch the tool off, so the steps below start without an active tool.
  EXPECT_TRUE(tester.sendKey(Key::keyS, {.control = true, .alt = true}));
  settle();

  // A held key repeats its command.
  run(std::make_shared<ViewZoom100Intent>());
  // One press and one repeat make two zoom steps from 100%, so 1.1 * 1.1; the release adds none.
  EXPECT_TRUE(tester.sendKeyDownEvent(Key::equal, {.control = true}));
  EXPECT_TRUE(tester.sendKeyRepeatEvent(Key::equal, {.control = true}));
  tester.sendKeyUpEvent(Key::equal, {.control = true});
  settle();
  EXPECT_DOUBLE_EQ(workspace.viewport()->zoom(), 1.1 * 1.1);

  // Control+C is the document view's while it has the focus; Control+F
  // takes the focus to the find field.
  editor.requestFocus();
  settle();
  EXPECT_TRUE(tester.sendKey(Key::keyC, {.control = true}));
  EXPECT_TRUE(tester.sendKey(Key::keyF, {.control = true}));
  settle();
  EXPECT_TRUE(workspace.searcher().focusNode().hasPrimaryFocus());
  editor.requestFocus();
  settle();

  // Control+Shift+S opens the split tool and saves no copy.
  EXPECT_TRUE(tester.sendKey(Key::keyS, {.control = true, .shift = true}));
  settle();
  EXPECT_EQ(tabNames().back(), "*home/split");
  // Control+S with Shift must not be taken for a save command: no save panel was opened, as the
  // zero count shows.
  EXPECT_EQ(hostSent("/SavePanel.Open"), 0u);
  // The document behind the Home tab hears none of its keys.
  EXPECT_FALSE(tester.sendKey(Key::keyC, {.control = true}));
  EXPECT_FALSE(tester.sendKey(Key::deleteKey));
  // Control+C works again once the tab is selected and its editor has the focus, so being hidden
  // took nothing away for good.
  tabs().select(documentTab);
  settle();
  editor.requestFocus();
  settle();
  EXPECT_TRUE(tester.sendKey(Key::keyC, {.control = true}));
}

// A document that asks for its password while another tab is shown keeps
// its field out of the keys, and gets them back when shown again.
TEST_F(ApplicationActionTableTest, AHiddenPasswordFieldTakesNoKeys) {
  // The engine asks for a password instead of sending page dimensions, so this test does not call
  // open().
  deliver(json{{"_name", "getPassword"}});
  ASSERT_TRUE(tester.any(ui::find::byType<PasswordView>()));
  EXPECT_TRUE(tester.sendKey(Key::backspace)) << "the field has the keys";
  selectHome();
  // Backspace is sent plain and A with Control, two keys a text field would take. Neither may be
  // handled while the field's tab is hidden.
  for (const Key& key : {Key::backspace, Key::keyA}) {
    EXPECT_FALSE(tester.sendKey(key, {.control = key == Key::keyA})) << key.keyLabel();
  }
  tabs().select(documentTab);
  settle();
  // No focus is requested here, unlike with the editor above: selecting the tab is enough for its
  // password field to get the keys back.
  EXPECT_TRUE(tester.sendKey(Key::backspace));
}

}  // namespace
}  // namespace folivra
