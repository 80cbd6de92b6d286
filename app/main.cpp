// The application's entry, called by the embedding once the window's engine
// exists: it sets up crash reporting, then starts the window object and shows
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
#include "tabs/tab_model.h"
#include "trace/tracer.h"
#include "ui/embedding/application_library.h"
#include "ui/embedding/engine_context.h"
#include "window.h"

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

// Without a connection the client drops every report; the start goes on
// whatever happens here.
void setUpCrashReporting() {
  try {
    const PackageIdentity identity = PackageIdentity::current();
    const std::string connection = crashReportConnection(identity.internalName);
    if (crashReportDebug()) {
      std::printf("crash reporting %s for %s@%s+%s\n", connection.empty() ? "off" : "configured",
                  identity.internalName.c_str(), identity.version().c_str(), identity.buildNumber().c_str());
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

class Startup {
 public:
  explicit Startup(ui::EngineContext& engine) : engine_(engine) {}

  // Starts the application the first time only.
  void runOnce() {
    if (started_) return;
    started_ = true;
    try {
      ensureGlobalDirectories();
      WindowParts parts;
      parts.makeTabModel = TabModel::factory({});
      parts.tracer = Tracer::shared();
      window_ = std::make_unique<ApplicationWindow>(engine_.messenger, std::move(parts));
      ui::Future<void> started = window_->init();
      started.onComplete([this, started] {
        if (started.hasError()) return fail(started.error(), currentStackTrace());
        engine_.binding.attachRootWidget(FolivraApp(*window_));
      });
    } catch (...) {
      fail(std::current_exception(), currentStackTrace());
    }
  }

 private:
  void fail(const std::exception_ptr& error, const std::string& stackTrace) {
    Logger::captureException(error, stackTrace);
    engine_.binding.attachRootWidget(StartupFailedScreen(FOLIVRA_SUPPORT_ADDRESS, errorText(error), stackTrace));
  }

  ui::EngineContext& engine_;
  bool started_ = false;
  std::unique_ptr<ApplicationWindow> window_;
};

}  // namespace
}  // namespace folivra

extern "C" __attribute__((visibility("default"))) int ui_application_main(ui::EngineContext* engine) {
  if (!engine) return 1;
  // The window object and its services live as long as the program.
  static folivra::Startup startup(*engine);
  folivra::setUpCrashReporting();
  startup.runOnce();
  return 0;
}
