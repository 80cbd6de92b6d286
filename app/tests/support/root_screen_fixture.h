#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine_window_platform.h"
#include "prefs.h"
#include "search_history.h"
#include "system.h"
#include "tests/support/fake_host.h"
#include "tests/support/log_capture.h"
#include "tests/support/window_fakes.h"
#include "tests/support/window_on_screen.h"
#include "trace/usage_tracker.h"
#include "ui/embedding/platform_settings.h"
#include "ui/services/system_locales.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/box_widgets.h"
#include "window.h"

namespace folivra::testing {

// The root screen of a window started from `startReply` by a fake host,
// with the application's real commands; the telemetry events it sends are
// kept. The system's languages are put back afterwards.
class RootScreenFixture : public ::testing::Test {
 protected:
  explicit RootScreenFixture(nlohmann::json startReply = nlohmann::json::object()) {
    UsageTracker::resetForTesting(
        [this](TelemetryEvent event, std::optional<std::int64_t>) { telemetryEvents.push_back(event); });
    WindowParts parts;
    parts.makeTabModel = [this](TabModelCallbacks callbacks, const nlohmann::json& savedTabs) {
      auto model = std::make_unique<FakeTabModel>(std::move(callbacks), savedTabs);
      tabModel = model.get();
      return model;
    };
    parts.platform = std::make_shared<EngineWindowPlatform>(desktop);
    window = showStartedWindow(tester, messengers, host, std::move(parts), std::move(startReply));
  }

  ~RootScreenFixture() override {
    tester.pumpWidget(std::make_shared<ui::SizedBox>(ui::SizedBox::Args{}));
    ui::SystemLocales::instance().setLocales(systemLocales);
    SearchHistoryManager::resetForTesting();
    Prefs::resetForTesting();
    window.reset();
    Prefs::resetForTesting();
    System::resetForTesting();
    UsageTracker::resetForTesting();
  }

  std::vector<ui::Locale> systemLocales = ui::SystemLocales::instance().locales();
  ui::WidgetTester tester;  // its loop is the test's loop
  LogCapture log;
  ui::MessengerPair messengers;
  FakeHost host{messengers.host()};
  // The desktop's settings as the host reports them through the engine.
  ui::PlatformSettings desktop;
  std::vector<TelemetryEvent> telemetryEvents;
  std::unique_ptr<ApplicationWindow> window;
  FakeTabModel* tabModel = nullptr;
};

}  // namespace folivra::testing
