#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/src/channel.h"
#include "base/src/message_trace.h"
#include "pdf/src/annotation/annotation_prefs.h"
#include "pdf/src/annotation/signature_sample.h"
#include "pdf/src/content/content_prefs.h"
#include "pdf/src/face_manager.h"
#include "pdf/src/processor.h"
#include "pdf/src/thumb.h"
#include "prefs.h"
#include "review_prompt.h"
#include "search_history.h"
#include "system.h"
#include "tests/support/fake_host.h"
#include "tests/support/log_capture.h"
#include "tests/support/window_fakes.h"
#include "ui/foundation/virtual_event_loop.h"
#include "window.h"

namespace folivra::testing {

// Drops a window and the process-wide objects it started, so that another
// can start. The stores listen to the window channel, so they go before it.
inline void dropWindowForTesting(std::unique_ptr<ApplicationWindow>& window) {
  ThumbService::resetForTesting();
  FaceManager::resetForTesting();
  Processor::resetForTesting();
  SearchHistoryManager::resetForTesting();
  AnnotationPrefs::resetForTesting();
  SignatureSampleManager::resetForTesting();
  ContentPrefs::resetForTesting();
  Prefs::resetForTesting();
  window.reset();
  Prefs::resetForTesting();
  System::resetForTesting();
  ReviewPrompter::resetForTesting();
  MessageTrace::resetForTesting();
}

// The virtual loop, the fake host on "//window", and the process-wide
// objects made afresh for each test and dropped after it.
class AppFixture : public ::testing::Test {
 protected:
  ~AppFixture() override { dropWindow(); }

  // Drops the window and the objects it started, so that another can start.
  void dropWindow() { dropWindowForTesting(window); }

  // A window with fake parts; the tab model it makes is `tabModel`.
  ApplicationWindow& makeWindow() {
    WindowParts parts;
    parts.makeTabModel = [this](TabModelCallbacks callbacks, const nlohmann::json& savedTabs) {
      auto model = std::make_unique<FakeTabModel>(std::move(callbacks), savedTabs);
      tabModel = model.get();
      return model;
    };
    parts.commands = commands;
    parts.platform = platform;
    parts.tracer = tracer;
    parts.processor = processor;
    window = std::make_unique<ApplicationWindow>(messengers.application(), std::move(parts));
    return *window;
  }

  // A started window whose start reply is `reply`.
  ApplicationWindow& startWindow(nlohmann::json reply = nlohmann::json::object()) {
    host.reply("/Window.FlutterInit", std::move(reply));
    ApplicationWindow& started = makeWindow();
    ui::unawaited(started.init());
    loop.runUntilIdle();
    return started;
  }

  // Whether some printed line holds `text`.
  bool logged(std::string_view text) const {
    return std::any_of(log.lines().begin(), log.lines().end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }

  ui::VirtualEventLoop loop;
  LogCapture log;
  ui::MessengerPair messengers;
  FakeHost host{messengers.host()};
  std::shared_ptr<FakeCommands> commands = std::make_shared<FakeCommands>();
  std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
  std::shared_ptr<FakeTracer> tracer = std::make_shared<FakeTracer>();
  std::shared_ptr<FakeProcessor> processor = std::make_shared<FakeProcessor>();
  std::unique_ptr<ApplicationWindow> window;
  FakeTabModel* tabModel = nullptr;
};

// An AppFixture whose window has started before the test body runs.
class StartedWindow : public AppFixture {
 protected:
  StartedWindow() { startWindow(); }
};

}  // namespace folivra::testing
