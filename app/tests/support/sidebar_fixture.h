#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/src/svg_icon.h"
#include "pdf/src/editor.h"
#include "pdf/src/viewport.h"
#include "test_paths.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/detached_workspace.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/temporary_folder_scope.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"
#include "workspace/arena/sidebar/sidebar.h"
#include "workspace/arena/sidebar/sidebar_data.h"
#include "workspace/workspace.h"

namespace folivra::testing {

// The sidebar of an opened document tab on the fake engine, at the left of
// a 800 × 600 surface, beside an empty box in the document view's focus
// scope; the tab's viewport is real and 600 × 600. The engine and the host
// answer on the fixture's loop, the sidebar runs on the tester's.
class SidebarFixture : public EditorFixture {
 protected:
  explicit SidebarFixture(std::vector<std::int64_t> pageIds = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    services.makeViewport = [](Editor& editor, const std::string& state) { return PDFViewport::make(editor, state); };
    environment = detachedWorkspaceEnvironment(services);
    tab = std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(URI{"/docs/report.pdf", ""}),
                                            nlohmann::json::object(), environment);
    ui::unawaited(tab->ensureLoaded());
    turnBothLoops();
    engine.send(dimensions(pageIds));
    turnBothLoops();
    EXPECT_TRUE(tab->success());
    tab->viewport()->resize({600, 600}, 1);
  }
  ~SidebarFixture() override { tester->pumpWidget(ui::SizedBox::shrink()); }

  void show(ui::ThemeData theme = MyThemeManager::light()) {
    tester->pumpWidget(withAppTexts(ui::Theme({
        .data = std::move(theme),
        .child = ui::Row({
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {Sidebar(tab), ui::Expanded({.child = ui::FocusScope({
                                                         .node = &tab->editor().focusNode(),
                                                         .child = ui::SizedBox::expand(),
                                                     })})},
        }),
    })));
    settle();
  }

  // The tab's loading goes back and forth between the two.
  void turnBothLoops() {
    for (int round = 0; round < 3; ++round) {
      loop.runUntilIdle();
      tester->loop().runUntilIdle();
    }
  }

  SidebarData& sidebar() { return tab->sidebar(); }
  PDFViewport& viewport() { return *tab->viewport(); }

  // Runs what the messages cause, then the sidebar's frames; `time` runs
  // from the first tick of the animations started.
  void settle(ui::Duration time = ui::Duration::zero()) {
    loop.runUntilIdle();
    tester->pump();
    loop.runUntilIdle();
    tester->pump();
    tester->pump(time);
    loop.runUntilIdle();
    tester->pump();
  }

  // Moves the document as the user would, and waits for the viewport to
  // work out its most visible page.
  void scrollDocumentTo(int page) {
    viewport().goToPage(page);
    settle(PDFViewport::kMostVisibleInterval);
    settle();
  }

  ScratchFolder scratch;
  // Thumbnails are written to the temporary folder.
  TemporaryFolderScope temporaryFolderScope{scratch.path()};
  WorkspaceEnvironment environment;
  std::shared_ptr<EditorWorkspace> tab;
  std::unique_ptr<ui::WidgetTester> tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
};

}  // namespace folivra::testing
