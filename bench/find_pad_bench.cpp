// The find pad of a long search: the model taking 20,000 hits and the pad's
// next frame, on the fake engine the application tests use.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/src/svg_icon.h"
#include "test_paths.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/editor_fixture.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "workspace/arena/find/findpad.h"
#include "workspace/arena/find/searcher.h"
#include "workspace/workspace.h"

namespace folivra {
namespace {

using nlohmann::json;

constexpr int kPages = 1000;
constexpr int kHits = 20000;

// An opened document tab whose pad, at the right of a 800 × 600 surface,
// shows a finished search of kHits hits spread over kPages pages.
class FindpadScreen : public testing::EditorFixture {
 public:
  FindpadScreen() {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    environment.editorServices = services;
    environment.readAttribute = [](std::string, std::string) {
      return ui::Future<std::optional<std::string>>::fromValue(std::nullopt);
    };
    tab = std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(URI{"/docs/report.pdf", ""}),
                                            json::object(), environment);
    ui::unawaited(tab->ensureLoaded());
    loop.runUntilIdle();
    std::vector<std::int64_t> pageIds;
    for (int i = 1; i <= kPages; ++i) pageIds.push_back(i);
    deliver(dimensions(pageIds));
    tester->pumpWidget(testing::withAppTexts(ui::Theme({
        .data = MyThemeManager::light(),
        .child = ui::Row({
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {ui::Expanded({.child = ui::SizedBox::expand()}), Findpad(tab)},
        }),
    })));
    searcher().start("hit");
    for (int i = 0; i < kHits; ++i) {
      engine.send(json{{"_name", "/Find.Result"},
                       {"index", i},
                       {"pageIndex", i / (kHits / kPages)},
                       {"pre", "a "},
                       {"text", "hit" + std::to_string(i)},
                       {"post", " b"}});
    }
    engine.send(json{{"_name", "/Find.Progress"}, {"finded", kPages}, {"total", kPages}});
    loop.runUntilIdle();
    // Past the pad's opening.
    tester->pump();
    tester->pump(Findpad::kOpenTime);
  }
  ~FindpadScreen() override { tester->pumpWidget(ui::SizedBox::shrink()); }

  Searcher& searcher() { return tab->searcher(); }
  void frame() { tester->pump(); }

 private:
  void TestBody() override {}

  WorkspaceEnvironment environment;
  std::shared_ptr<EditorWorkspace> tab;
  std::unique_ptr<ui::WidgetTester> tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
};

// The most one sync can have to take, every hit of the search at once, and
// the pad's frame that follows it.
void BM_SyncAndPadFrameAfter20000Hits(benchmark::State& state) {
  FindpadScreen screen;
  if (screen.searcher().items().size() != kHits + kPages) {
    state.SkipWithError("the hits did not all arrive");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    screen.searcher().reset();
    state.ResumeTiming();
    screen.searcher().sync();
    screen.frame();
  }
}
BENCHMARK(BM_SyncAndPadFrameAfter20000Hits)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace folivra
