#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "host/core/config_store.h"
#include "host/core/main_thread_dispatcher.h"
#include "host/core/system_facts.h"
#include "host/core/window.h"
#include "host/core/window_context.h"
#include "host/core/window_manager.h"
#include "host/os/fake/fake_application_channel.h"
#include "host/os/fake/fake_cursor.h"
#include "host/os/fake/fake_event_loop.h"
#include "host/os/fake/fake_file_system.h"
#include "host/os/fake/fake_native_window.h"
#include "host/os/fake/fake_system_info.h"

namespace gui {

// An event loop on the virtual clock that counts the requests to quit.
struct QuitCountingLoop : FakeEventLoop {
  int quits = 0;
  void quit() override {
    ++quits;
    FakeEventLoop::quit();
  }
};

// A host with fakes under its window objects, and the application's end of
// the window channel.
struct WindowTestHost {
  FakeNativeWindow nativeWindow;
  FakeCursor cursor;
  FakeFileSystem files;
  ConfigStore stores{files};
  FakeSystemInfo system;
  SystemFacts facts{system, files};
  QuitCountingLoop loop;
  MainThreadDispatcher mainThread;
  FakeApplicationChannel app;
  WindowContext context{nativeWindow, cursor, stores, facts, mainThread, loop, [this] { return app.open(); }};
  int engineShutdowns = 0;
  int testingModes = 0;

  WindowTestHost() {
    mainThread.Init(loop);
    system.machineIdentifier = "machine-hash";
    system.user = "Ada";
    context.shutdownEngine = [this] { ++engineShutdowns; };
    context.enterEngineTestingMode = [this] { ++testingModes; };
  }

  // The application's request and the host's direct reply, parsed.
  nlohmann::json request(const nlohmann::json& message) {
    const auto reply = app.requestNow(message.dump());
    return reply ? nlohmann::json::parse(*reply) : nlohmann::json();
  }
  // Lets posted tasks run.
  void runPosted() { loop.advance(std::chrono::milliseconds(0)); }
  // Messages from the host to the application since the last call, parsed.
  std::vector<nlohmann::json> messages() {
    std::vector<nlohmann::json> parsed;
    for (const auto& text : app.takeReceived()) parsed.push_back(nlohmann::json::parse(text));
    return parsed;
  }
  std::optional<std::string> storeFile(const std::string& name) { return files.read(stores.PathOf(name)); }
  void writeStore(const std::string& name, const nlohmann::json& value) {
    stores.WriteFile(stores.PathOf(name), value);
  }
};

}  // namespace gui
