/*
 * Puts a document view and the floating bar container into one widget tree and drives it together
 * with the fake engine. The constructor writes the element records; show() then opens the document
 * unless a test already has, builds the tree and drops the messages sent so far. Since show()
 * creates the tester, it comes before select(), tap(), advance() and the lookups in the tree.
 * Those actions end in settle(), which alternates event loops and widget frames so that engine
 * replies reach the screen.
 */
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/src/svg_icon.h"
#include "controls/popup.h"
#include "pdf/src/bucket.h"
#include "pdf/src/editor.h"
#include "pdf/src/element.h"
#include "pdf/src/page.h"
#include "pdf/src/widgets/document_scroll_view.h"
#include "test_paths.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/document_view_fixture.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/key.h"
#include "ui/widgets/listenable_builder.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/routes.h"
#include "workspace/arena/floatingbar/floatingbar_container.h"
#include "workspace/arena/layers/root_layer.h"

namespace folivra::testing {

inline ui::ValueKey<std::string> key(const std::string& name) { return ui::ValueKey(name); }

// A loaded two-page document on the fake engine's element stores, shown at
// zoom 1 in a 800 × 600 window, right of a side panel `sidePanelWidth` wide
// (none unless set), with the floating bar container over both, as the work
// area lays them out; a navigator above all takes the bars' popups. Page 0 holds a red highlight, a line, two
// notes (the second with a comment) and an image.
class FloatingbarFixture : public DocumentViewFixture {
 protected:
  // Engine ids, which element() and select() take; the image is a content record, the others are
  // annotations.
  static constexpr std::int64_t kHighlight = 11, kLine = 12, kNote = 13, kCommentedNote = 14, kImage = 21;

  FloatingbarFixture() {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    // This list is shared by the whole process, so what an earlier test left in it is cleared.
    MyPopup::capturedPointerEvents().clear();
    engine.serveElementStores();
    using nlohmann::json;
    // The engine's page 1 is the page at index 0 in the editor, where element() looks.
    engine.addRecord(1, "ANNOTATION",
                     {{"id", kHighlight}, {"type", "Highlight"}, {"rect", {100, 300, 300, 320}}, {"C", 0xFFFF5252u}});
    engine.addRecord(1, "ANNOTATION", {{"id", kLine},
                                       {"type", "Line"},
                                       {"rect", {100, 400, 300, 420}},
                                       {"C", 0xFF000000u},
                                       {"@thickness", 2.0}});
    engine.addRecord(1, "ANNOTATION", {{"id", kNote}, {"type", "Text"}, {"rect", {400, 300, 424, 324}}});
    engine.addRecord(1, "ANNOTATION", {{"id", kCommentedNote},
                                       {"type", "Text"},
                                       {"rect", {400, 450, 424, 474}},
                                       {"Contents", "old words"},
                                       {"T", "Ada"},
                                       {"M", "D:20240305140700"}});
    engine.addRecord(1, "CONTENT", {{"id", kImage}, {"type", "Image"}, {"rect", {500, 150, 700, 250}}});
  }
  ~FloatingbarFixture() override {
    // Unmounts the widgets while the notifier and focus node below still exist: members of this
    // class are destroyed before those of its bases, and the tree listens to them. Without show()
    // there is no tester and nothing to unmount.
    if (tester) tester->pumpWidget(ui::SizedBox::shrink());
  }

  void show(ui::ThemeData theme = MyThemeManager::light()) {
    // A test that needs another layout opens its own viewport first, and it is kept.
    if (!editor) openViewport(layout({kPortrait, kPortrait}));
    frame(1, 0, 0);
    tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
    // The builders below run again on later frames, after show() has returned, so they capture
    // pointers to objects that live as long as the fixture and not references to these locals.
    Editor* shown = editor.get();
    ui::Listenable* frames = &pdfViewport->frameNotifier();
    ui::ValueNotifier<int>* generation = &containerGeneration;
    ui::FocusNode* textFocus = &pageTextFocus;
    // The width is read here, so it must be set before show(). At 200 the view gets the remaining
    // 600 of the window's 800. The detector has no child, and opaque behaviour makes its empty
    // area take taps.
    ui::WidgetRef sidePanel = ui::SizedBox({
        .width = sidePanelWidth,
        .child = ui::GestureDetector(
            {.onTap = [this] { ++sidePanelTaps; }, .behavior = ui::HitTestBehavior::opaque}),
    });
    tester->pumpWidget(withAppTexts(ui::Theme({
        .data = std::move(theme),
        .child = ui::Navigator({
            .onGenerateRoute = [shown, frames, generation, textFocus,
                                sidePanel](const ui::RouteSettings& s) -> std::shared_ptr<ui::Route> {
              return std::make_shared<ui::PageRouteBuilder>(ui::PageRouteBuilder::Args{
                  .settings = s,
                  .pageBuilder = [shown, frames, generation, textFocus, sidePanel](
                                     ui::BuildContext&, ui::Animation<double>&) -> ui::WidgetRef {
                    // A new selection or viewport frame rebuilds the view alone; the container
                    // sits outside this builder and has to follow such changes by itself.
                    ui::WidgetRef view = ui::ListenableBuilder({
                        .listenables = {&shown->selectionCounter(), frames},
                        .builder = [shown](ui::BuildContext&, const ui::WidgetRef&) -> ui::WidgetRef {
                          return DocumentScrollView(
                              {.editor = shown,
                               .layers = {DocumentScrollViewRootLayer(
                                   {.key = ui::ValueKey("RootLayer"), .editor = shown})}});
                        },
                    });
                    // Later children lie on top, so the container covers both the side panel and
                    // the view and is hit first.
                    return ui::Stack({
                        .fit = ui::StackFit::expand,
                        .children = {ui::Row({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                              .children = {sidePanel, ui::Expanded({.child = view})}}),
                                     ui::ListenableBuilder({
                                         .listenables = {generation},
                                         .builder = [shown, generation](
                                                        ui::BuildContext&,
                                                        const ui::WidgetRef&) -> ui::WidgetRef {
                                           // A changed key makes the framework drop the old state
                                           // and mount a new one, where an equal key would keep
                                           // the state.
                                           return FloatingbarContainer(
                                               {.key = containerKey(generation->value()), .editor = shown});
                                         },
                                     }),
                                     ui::Focus({.focusNode = textFocus, .child = ui::SizedBox::shrink()})},
                    });
                  },
              });
            },
        }),
    })));
    settle();
    // Tests then see just the messages their own actions cause, without those from opening the
    // document.
    clearSent();
  }

  // Replies handled by the loops can mark widgets for rebuilding, and building can post new work,
  // hence the alternation. The rounds are fixed at three, so a longer chain needs another call.
  // The last run takes up what the final frame posted.
  void settle() {
    for (int round = 0; round < 3; ++round) {
      runLoops();
      tester->pump();
    }
    runLoops();
  }
  void advance(std::chrono::milliseconds time) {
    // A frame first: animations started since count from it.
    tester->pump();
    // Timers on the loop and animations in the tester are moved separately, so both get the same
    // amount of time to stay in step.
    loop.advance(time);
    tester->pump(time);
    settle();
  }

  // The element of page 0 with that engine id, its store loaded.
  template <class Kind = PDFElement>
  std::shared_ptr<Kind> element(std::int64_t id) {
    PDFPage& page = *editor->getPageAtIndex(0);
    // Annotations are searched first, then contents, so kImage is found in the second store.
    for (BucketBase* store : {&page.annotations(), &page.contents()}) {
      auto loading = store->elements();
      // The future has to be complete before value() is read below.
      runLoops();
      for (const auto& found : loading.value())
        if (found->id() == id) return std::dynamic_pointer_cast<Kind>(found);
    }
    // Records the failure and goes on, because the fatal assertions work only in functions
    // returning void. An element that exists but is not of the asked Kind also gives null, without
    // this message.
    ADD_FAILURE() << "no element " << id;
    return nullptr;
  }

  // Selects the element and lets its bar be measured and shown.
  template <class Kind = PDFElement>
  std::shared_ptr<Kind> select(std::int64_t id) {
    auto chosen = element<Kind>(id);
    // Not awaited here, as the selection needs the loops that settle() runs next.
    ui::unawaited(editor->select(chosen));
    settle();
    return chosen;
  }

  // Looks under the current generation's key, so after a bump call settle() first; until then the
  // tree still holds the old key.
  FloatingbarContainerState& container() {
    return tester->state<FloatingbarContainerState>(ui::find::byKey(containerKey(containerGeneration.value())));
  }
  // Generation 0 gives "Container0", and a bump to 1 gives "Container1". The builder in show() and
  // container() must form the key alike, or the lookup finds nothing.
  static ui::ValueKey<std::string> containerKey(int generation) {
    return ui::ValueKey("Container" + std::to_string(generation));
  }
  // Bumped, it puts a new container in place of the old one, over the same view.
  ui::ValueNotifier<int> containerGeneration{0};
  double sidePanelWidth = 0;
  // Counts taps that reach the panel, which shows whether the container over it lets them through.
  int sidePanelTaps = 0;
  // Stands for the focus of the text edited on the page, for fake text
  // models that build no widget of their own.
  ui::FocusNode pageTextFocus;
  // Tells whether the key is in the widget tree, not whether the widget is visible or can be
  // tapped.
  bool shows(const ui::Key& key) { return tester->any(ui::find::byKey(key)); }
  void tap(const ui::Key& key) {
    tester->tap(ui::find::byKey(key));
    settle();
  }
};

}  // namespace folivra::testing
