// Selected text marked up and carried to another document through the
// clipboard, against the real engine: a pointer drag selects the text, the
// document menu's highlight marks it, copy and paste put the markup's text
// into the second document, and both saved copies keep what was made.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "actions/intents.h"
#include "pdf/src/annotation/annotation_bucket.h"
#include "pdf/src/editor.h"
#include "pdf/src/element_type.h"
#include "pdf/src/page.h"
#include "pdf/src/text_selection_details.h"
#include "pdf/src/viewport.h"
#include "tests/support/pointer_event.h"
#include "tests/support/real_engine.h"
#include "tests/support/scratch_folder.h"
#include "test_paths.h"
#include "ui/rendering/proxy_box.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/framework.h"
#include "window.h"
#include "workspace/workspace.h"

namespace folivra {
namespace {

using nlohmann::json;
using Type = ui::PointerEventType;

// Keeps the dispatched intents themselves, as the window's commands would
// hand them on.
class KeepingCommands : public testing::FakeCommands {
 public:
  void dispatch(const IntentPtr& intent, ui::BuildContext* context) override {
    FakeCommands::dispatch(intent, context);
    intents.push_back(intent);
  }
  std::vector<IntentPtr> intents;
};

// The window's root view with nothing above it: the menus' texts take the
// window's own locale.
class BareRootContext : public ui::BuildContext {
 public:
  const ui::Widget& widget() const override { return *widget_; }
  bool mounted() const override { return true; }
  ui::RenderObject* findRenderObject() const override { return nullptr; }
  void dispatchNotification(const ui::Notification&) const override {}
  void visitAncestorElements(const std::function<bool(ui::Element&)>&) const override {}

 protected:
  ui::InheritedElement* dependOnInherited(std::type_index) override { return nullptr; }
  ui::InheritedElement* findInherited(std::type_index) const override { return nullptr; }

 private:
  ui::WidgetRef widget_ = ui::SizedBox::expand();
};

class ElementClipboardRealEngineTest : public testing::RealEngineFixture {
 protected:
  ElementClipboardRealEngineTest() {
    // The commands are the window's: it starts again with the keeping ones.
    dropWindow();
    commands = keeping;
    startWindow();
    // The host's clipboard, kept here.
    host.reply("/Clipboard.Write", [this](const json& request) {
      clipboard = request["data"];
      return json::object();
    });
    host.reply("/Clipboard.Read", [this](const json&) { return json{{"data", clipboard}}; });
    services.makeViewport = nullptr;
    environment.editorServices = services;
  }

  // A tab on `file` whose view of 800 x 600 at zoom 1 lies at the window's
  // origin and has shown its first frame.
  std::shared_ptr<EditorWorkspace> openFramed(const std::string& file, ui::RenderConstrainedBox& box) {
    auto workspace = open(file);
    PDFViewport* view = workspace->viewport();
    EXPECT_NE(view, nullptr);
    if (!view) return workspace;
    view->resize({800, 600}, 1);
    EXPECT_TRUE(runUntil([&] { return view->didReceiveFirstFrame(); }));
    view->bindContext(box);
    return workspace;
  }

  std::shared_ptr<EditorWorkspace> open(const std::string& file) {
    auto workspace =
        std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(URI{file, ""}), json::object(), environment);
    ui::unawaited(workspace->ensureLoaded());
    EXPECT_TRUE(runUntil([&] { return workspace->editor().loaded(); }));
    EXPECT_TRUE(workspace->success());
    return workspace;
  }

  void close(EditorWorkspace& workspace) {
    ui::Future<bool> closing = workspace.willClose(TabCloseDisposition::discardChanges);
    ASSERT_TRUE(runUntil([&] { return closing.isCompleted(); }));
  }

  std::vector<BucketBase::ElementPtr> firstPageAnnotations(Editor& editor) {
    ui::Future<std::vector<BucketBase::ElementPtr>> loading = editor.getPageAtIndex(0)->annotations().elements();
    EXPECT_TRUE(runUntil([&] { return loading.isCompleted(); }));
    return loading.isCompleted() ? loading.value() : std::vector<BucketBase::ElementPtr>{};
  }

  TextSelectionDetails selection(Editor& editor) {
    ui::Future<TextSelectionDetails> asking = editor.currentTextSelectionDetails();
    EXPECT_TRUE(runUntil([&] { return asking.isCompleted(); }));
    return asking.isCompleted() ? asking.value() : TextSelectionDetails::empty();
  }

  bool save(Editor& editor, const std::string& copy) {
    ui::Future<bool> saving = editor.save(copy);
    return runUntil([&] { return saving.isCompleted(); }) && saving.value();
  }

  std::shared_ptr<KeepingCommands> keeping = std::make_shared<KeepingCommands>();
  WorkspaceEnvironment environment;
  json clipboard = json::array();
};

TEST_F(ElementClipboardRealEngineTest, AHighlightOfDraggedTextIsCopiedIntoAnotherDocumentAndBothSavesKeepWhatWasMade) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host);
  testing::ScratchFolder folder;
  const std::filesystem::path samples(test_paths::samplePdfs());
  const std::string source = (folder.path() / "source.pdf").string();
  const std::string target = (folder.path() / "target.pdf").string();
  std::filesystem::copy_file(samples / "pdflatex-4-pages.pdf", source);
  std::filesystem::copy_file(samples / "minimal-document.pdf", target);
  // The menu's intents are dispatched only once the window has its root view.
  BareRootContext root;
  window->setRootContext(&root);

  ui::RenderConstrainedBox sourceBox{ui::BoxConstraints{}}, targetBox{ui::BoxConstraints{}};
  auto first = openFramed(source, sourceBox);
  Editor& marking = first->editor();
  PDFViewport& view = *first->viewport();
  const PDFPage& page = *marking.getPageAtIndex(0);
  firstPageAnnotations(marking);

  // A line of the first page's text clear of annotations, found through the
  // engine's select-all.
  marking.selectAll();
  std::optional<ui::Rect> line;
  const TextSelectionDetails all = selection(marking);
  if (auto onFirst = all.rects.find(0); onFirst != all.rects.end()) {
    for (const ui::Rect& rect : onFirst->second) {
      if (rect.width() > 40 && !marking.getElementAtViewportPosition(view.pageToGlobal(rect.center(), page))) {
        line = rect;
        break;
      }
    }
  }
  ASSERT_TRUE(line) << all.toString();
  marking.clearTextSelection();

  // Dragged along the line, the pointer selects its text in the engine.
  const ui::Offset from = view.pageToGlobal({line->left + 1, line->center().dy}, page);
  const ui::Offset to = view.pageToGlobal({line->right - 1, line->center().dy}, page);
  marking.handlePointerEvent(testing::pointerAt(Type::down, from));
  marking.handlePointerEvent(testing::pointerAt(Type::move, (from + to) / 2));
  marking.handlePointerEvent(testing::pointerAt(Type::move, to));
  marking.handlePointerEvent(testing::pointerAt(Type::up, to));
  // The question follows the input on the same connection.
  ASSERT_FALSE(selection(marking).text.empty());

  // The document menu offers the markups of the selection; its highlight
  // goes through the tab's command.
  host.reply("/PopupMenu", json{{"intent", std::string(AnnotateHighlightIntent::kTypeName)}});
  ui::unawaited(marking.showContextMenu(view.pageToGlobal(line->center(), page)));
  // The menu's wait is the loop's own: the engine wakes no one meanwhile.
  loop.advance(std::chrono::milliseconds(100));
  ASSERT_TRUE(runUntil([&] { return !keeping->intents.empty(); }));
  ASSERT_EQ(keeping->intents.at(0)->typeName(), AnnotateHighlightIntent::kTypeName);
  first->toggleModeWithIntent(*keeping->intents.at(0));
  ASSERT_TRUE(runUntil([&] {
    return marking.selectedElement() && marking.selectedElement()->type() == AnnotationTypes::highlight();
  }));
  EXPECT_TRUE(marking.mode().isNone());

  // A markup travels as its text: the second document gets a free text.
  ui::unawaited(marking.copy());
  ASSERT_TRUE(runUntil([&] { return !clipboard.empty(); }));
  ASSERT_EQ(clipboard.size(), 1u) << clipboard;
  EXPECT_EQ(clipboard[0]["format"], "text");
  const std::string copied = clipboard[0].value("data", "");
  EXPECT_FALSE(copied.empty());

  auto second = openFramed(target, targetBox);
  Editor& pasting = second->editor();
  ui::unawaited(pasting.paste());
  ASSERT_TRUE(runUntil([&] {
    return pasting.selectedElement() && pasting.selectedElement()->type() == AnnotationTypes::text();
  }));

  const std::string sourceCopy = (folder.path() / "source-saved.pdf").string();
  const std::string targetCopy = (folder.path() / "target-saved.pdf").string();
  ASSERT_TRUE(save(marking, sourceCopy));
  ASSERT_TRUE(save(pasting, targetCopy));
  close(*first);
  close(*second);
  window->setRootContext(nullptr);

  const struct {
    std::string file;
    ElementTypePtr kind;
    std::string contents;  // "" when not compared
  } saved[] = {{sourceCopy, AnnotationTypes::highlight(), ""}, {targetCopy, AnnotationTypes::text(), copied}};
  for (const auto& c : saved) {
    auto reopened = open(c.file);
    int found = 0;
    for (const BucketBase::ElementPtr& element : firstPageAnnotations(reopened->editor())) {
      if (element->type() != c.kind) continue;
      ++found;
      if (!c.contents.empty()) EXPECT_EQ(element->props().value("Contents", ""), c.contents) << c.file;
    }
    EXPECT_EQ(found, 1) << c.file;
    close(*reopened);
  }
  ASSERT_TRUE(runUntil([&] { return relay.allClosed(); }));
}

}  // namespace
}  // namespace folivra
