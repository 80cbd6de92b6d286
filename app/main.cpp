// The application's entry, called by the embedding once the window's engine
// exists: it sets up crash reporting, then starts the window object and shows
// the root screen, or the start-failure screen when that fails.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "actions/intent_dispatch.h"
#include "actions/widget_action_lookup.h"
#include "app.h"
#include "base/src/crash_report_client.h"
#include "base/src/logger.h"
#include "base/src/package_identity.h"
#include "base/src/path_util.h"
#include "base/src/stack_trace.h"
#include "base/src/svg_icon.h"
#include "prefs.h"
#include "system.h"
#include "tabs/tab_model.h"
#include "trace/crash_report_attachments.h"
#include "trace/tracer.h"
#include "ui/embedding/application_library.h"
#include "ui/embedding/engine_context.h"
#include "ui/widgets/box_widgets.h"
#include "window.h"
#include "workspace/window_editor_services.h"
#include "workspace/workspace.h"

namespace folivra {
namespace {

// Crash reports go out only for the packages the service knows; the program's
// own internal name is none of them, so reporting stays off unless the build
// supplies a connection for the package.
std::string crashReportConnection(std::string_view packageName) {
  if (packageName == "folivra.mac" || packageName == "io.folivra") return FOLIVRA_CRASH_REPORT_CONNECTION;
  return {};
}

bool crashReportDebug() {
  const char* value = std::getenv("FOLIVRA_SENTRY_DEBUG");
  return value && std::string_view(value) == "1";
}

// The window's snapshot for reports; none before the window exists.
ui::Future<CrashReportAttachments::Snapshot> windowSnapshot() {
  if (ApplicationWindow* window = ApplicationWindow::instanceOrNull()) return window->takeSnapshot();
  return ui::Future<CrashReportAttachments::Snapshot>::fromValue(std::nullopt);
}

// Without a connection the client drops every report; the start goes on
// whatever happens here.
void setUpCrashReporting() {
  try {
    const PackageIdentity identity = PackageIdentity::current();
    static CrashReportOptions options;
    options.connection = crashReportConnection(identity.internalName);
    options.release = identity.internalName + "@" + identity.version() + "+" + identity.buildNumber();
    options.distribution = identity.buildNumber();
    options.debug = crashReportDebug();
    static CrashReportAttachments attachments(windowSnapshot, [] { return Tracer::instance().lastPDFDocumentURL(); });
    attachments.install(options);
    if (options.debug) {
      std::printf("crash reporting %s for %s\n", options.connection.empty() ? "off" : "configured",
                  options.release.c_str());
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
  explicit StartupRoot(ui::BinaryMessenger& messenger) : messenger(&messenger) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  ui::BinaryMessenger* messenger;
};

class StartupRootState : public ui::State<StartupRoot> {
 public:
  explicit StartupRootState(ui::BinaryMessenger& messenger) : messenger_(messenger) {}

  void initState() override {
    try {
      ensureGlobalDirectories();
      WindowParts parts;
      TabModelEnvironment tabs;
      WorkspaceEnvironment documents;
      documents.editorServices = windowEditorServices();
      tabs.workspaces = EditorWorkspace::factory(std::move(documents));
      parts.makeTabModel = TabModel::factory(std::move(tabs));
      parts.commands = std::make_shared<IntentDispatcher>(
          std::make_shared<WidgetActionLookup>(), [](const std::string& name) { Tracer::instance().fireEvent(name); });
      parts.tracer = Tracer::shared();
      window_ = std::make_unique<ApplicationWindow>(messenger_, std::move(parts));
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
    Prefs::resetForTesting();
    System::resetForTesting();
    window_.reset();
  }

  ui::WidgetRef build(ui::BuildContext& /*context*/) override {
    return screen_ ? screen_ : ui::WidgetRef(ui::SizedBox({}));
  }

 private:
  void fail(const std::exception_ptr& error, const std::string& stackTrace) {
    Logger::captureException(error, stackTrace);
    screen_ = StartupFailedScreen(FOLIVRA_SUPPORT_ADDRESS, errorText(error), stackTrace);
  }

  ui::BinaryMessenger& messenger_;
  std::shared_ptr<int> alive_ = std::make_shared<int>();
  std::unique_ptr<ApplicationWindow> window_;
  ui::WidgetRef screen_;
};

std::unique_ptr<ui::StateBase> StartupRoot::createState() const {
  return std::make_unique<StartupRootState>(*messenger);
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
  engine->binding.attachRootWidget(folivra::StartupRoot(engine->messenger));
  return 0;
}
