// The application's entry, called by the embedding once the window's engine
// exists: it sets up the crash-report client, then starts the window object and shows
// the root screen, or the start-failure screen when that fails.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "app.h"
#include "base/src/crash_report_client.h"
#include "base/src/logger.h"
#include "base/src/package_identity.h"
#include "base/src/path_util.h"
#include "base/src/stack_trace.h"
#include "base/src/svg_icon.h"
#include "engine_window_platform.h"
#include "failed_start_closing.h"
#include "pdf/src/processor.h"
#include "prefs.h"
#include "system.h"
#include "tabs/application_tab_tracer.h"
#include "tabs/tab_model.h"
#include "trace/tracer.h"
#include "ui/embedding/application_library.h"
#include "ui/embedding/engine_context.h"
#include "ui/widgets/box_widgets.h"
#include "window.h"
#include "window_actions/intent_dispatch.h"
#include "window_actions/widget_action_lookup.h"
#include "workspace/window_editor_services.h"
#include "workspace/workspace.h"

namespace folivra {
namespace {

// Crash reports stay off on this platform: its package name has no
// connection to the crash-report service, and no client that sends reports
// is built. Errors are still logged, and the client in place drops them.
void setUpCrashReporting() {
  try {
    const char* debug = std::getenv("FOLIVRA_SENTRY_DEBUG");
    if (debug && std::string_view(debug) == "1") {
      const PackageIdentity identity = PackageIdentity::current();
      std::printf("crash reporting off for %s@%s+%s\n", identity.internalName.c_str(), identity.version().c_str(),
                  identity.buildNumber().c_str());
    }
    Logger::setCrashReportClient(std::make_shared<CrashReportClient>());
  } catch (const std::exception& error) {
    std::printf("The crash-report client failed to initialise; start-up goes on: %s\n%s\n", error.what(),
                currentStackTrace().c_str());
  }
}

std::string errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// The root of the widget tree from the first frame: it owns the window
// object, so the window goes away with the tree, while the engine's channels
// still exist. It shows nothing until the window object has started, then the
// root screen, or the start-failure screen when the start failed.
class StartupRoot : public ui::StatefulWidget {
 public:
  explicit StartupRoot(ui::EngineContext& engine) : engine(&engine) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  ui::EngineContext* engine;
};

class StartupRootState : public ui::State<StartupRoot> {
 public:
  explicit StartupRootState(ui::EngineContext& engine) : engine_(engine) {}

  void initState() override {
    try {
      ensureGlobalDirectories();
      WindowParts parts;
      TabModelEnvironment tabs;
      WorkspaceEnvironment documents;
      documents.editorServices = windowEditorServices();
      tabs.workspaces = EditorWorkspace::factory(std::move(documents));
      tabs.tracer = std::make_shared<ApplicationTabTracer>(Tracer::shared());
      parts.makeTabModel = TabModel::factory(std::move(tabs));
      parts.commands = std::make_shared<IntentDispatcher>(
          std::make_shared<WidgetActionLookup>(), [](const std::string& name) { Tracer::instance().fireEvent(name); });
      parts.tracer = Tracer::shared();
      parts.processor = Processor::shared();
      parts.platform = std::make_shared<EngineWindowPlatform>(engine_.platform);
      window_ = std::make_unique<ApplicationWindow>(engine_.messenger, std::move(parts));
      ui::Future<void> started = window_->init();
      started.onComplete([this, alive = std::weak_ptr<int>(alive_), started] {
        if (alive.expired()) return;
        setState([this, started] {
          if (started.hasError()) return fail(started.error(), currentStackTrace());
          screen_ = FolivraApp(*window_);
        });
      });
    } catch (...) {
      fail(std::current_exception(), currentStackTrace());
    }
  }

  // The services the window started hold its channel, so they end first;
  // left to the program's exit they would outlive it.
  void dispose() override {
    alive_.reset();
    Processor::resetForTesting();
    Prefs::resetForTesting();
    System::resetForTesting();
    window_.reset();
    // The run's page pictures go with it, those of protected documents too.
    removeRunPictures();
  }

  ui::WidgetRef build(ui::BuildContext& /*context*/) override {
    return screen_ ? screen_ : ui::WidgetRef(ui::SizedBox({}));
  }

 private:
  void fail(const std::exception_ptr& error, const std::string& stackTrace) {
    Logger::captureException(error, stackTrace);
    screen_ = StartupFailedScreen(FOLIVRA_SUPPORT_ADDRESS, errorText(error), stackTrace);
    if (window_) screen_ = FailedStartClosing({.window = window_.get(), .child = screen_});
  }

  ui::EngineContext& engine_;
  std::shared_ptr<int> alive_ = std::make_shared<int>();
  std::unique_ptr<ApplicationWindow> window_;
  ui::WidgetRef screen_;
};

std::unique_ptr<ui::StateBase> StartupRoot::createState() const {
  return std::make_unique<StartupRootState>(*engine);
}

}  // namespace
}  // namespace folivra

extern "C" __attribute__((visibility("default"))) int ui_application_main(ui::EngineContext* engine) {
  if (!engine) return 1;
  // The application starts once, however often the entry is called.
  static bool started = false;
  if (started) return 0;
  started = true;
  folivra::setUpCrashReporting();
  // Icons are files beside the program, not in the working folder.
  folivra::SVGIcon::setAssetsFolder(engine->assetsFolder);
  engine->binding.attachRootWidget(folivra::StartupRoot(*engine));
  return 0;
}
