#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/core/config_store.h"
#include "host/core/main_thread_dispatcher.h"
#include "host/core/system_facts.h"
#include "host/core/window.h"
#include "host/core/window_context.h"
#include "host/core/window_manager.h"
#include "host/os/fake/fake_cursor.h"
#include "host/os/fake/fake_file_system.h"
#include "host/os/fake/fake_native_window.h"
#include "host/os/fake/fake_system_info.h"
#include "host/os/linux/toolkit_event_loop.h"
#include "ui/foundation/virtual_event_loop.h"
#include "ui/services/binary_messenger.h"

namespace gui {

// The loop of the host that counts the requests to quit.
struct QuitCountingLoop : ToolkitEventLoop {
  using ToolkitEventLoop::ToolkitEventLoop;
  int quits = 0;
  void quit() override {
    ++quits;
    ToolkitEventLoop::quit();
  }
};

// An engine connection that counts its detaches; params "fail" make it throw.
class FakeConnection final : public PDFConnection {
 public:
  FakeConnection(std::int64_t id, int* detached) : id_(id), detached_(detached) {}
  std::int64_t Open(std::int64_t, const std::string& params) override {
    if (params == "fail") throw std::runtime_error("the engine made no connection");
    return id_;
  }
  void Detach() override { ++*detached_; }

 private:
  std::int64_t id_;
  int* detached_;
};

// A host with fakes under its window objects, on a virtual clock, and the
// application's end of the messenger, which plays the application.
struct WindowTestHost {
  ui::VirtualEventLoop virtualLoop;
  QuitCountingLoop loop{virtualLoop};
  ui::MessengerPair messengers;
  FakeNativeWindow nativeWindow;
  FakeCursor cursor;
  FakeFileSystem files;
  ConfigStore stores{files};
  FakeSystemInfo system;
  SystemFacts facts{system, files};
  MainThreadDispatcher mainThread;
  WindowContext context;
  std::vector<std::string> received;
  int engineShutdowns = 0;
  int testingModes = 0;

  WindowTestHost() : WindowTestHost(nullptr) {}
  // The window objects act on `window` instead of the fake native window.
  explicit WindowTestHost(NativeWindow* window)
      : context(window ? *window : nativeWindow, cursor, stores, facts, mainThread, loop, messengers.host()) {
    mainThread.Init(loop);
    system.machineIdentifier = "machine-hash";
    system.user = "Ada";
    context.shutdownEngine = [this] { ++engineShutdowns; };
    context.enterEngineTestingMode = [this] { ++testingModes; };
    messengers.application().setMessageHandler(kWindowChannel,
                                               [this](ui::MessageBytes message, ui::BinaryReply) {
                                                 received.emplace_back(message.begin(), message.end());
                                               });
  }

  // Sends a request as the application does; `onReply` hears the reply text.
  void send(const std::string& text, std::function<void(std::string)> onReply) {
    messengers.application().send(kWindowChannel, ui::MessageBytes(text.begin(), text.end()),
                                  [onReply = std::move(onReply)](ui::MessageBytes reply) {
                                    onReply(std::string(reply.begin(), reply.end()));
                                  });
  }
  // The reply once everything that is due has run; nothing while the host waits.
  std::optional<std::string> requestText(const std::string& text) {
    auto reply = std::make_shared<std::optional<std::string>>();
    send(text, [reply](std::string text) { *reply = std::move(text); });
    runPosted();
    return *reply;
  }
  nlohmann::json request(const nlohmann::json& message) {
    const auto reply = requestText(message.dump());
    return reply ? nlohmann::json::parse(*reply) : nlohmann::json();
  }
  void runPosted() { virtualLoop.runUntilIdle(); }

  // Messages from the host to the application since the last call, parsed.
  std::vector<nlohmann::json> messages() {
    runPosted();
    std::vector<nlohmann::json> parsed;
    for (const auto& text : std::exchange(received, {})) parsed.push_back(nlohmann::json::parse(text));
    return parsed;
  }
  std::optional<std::string> storeFile(const std::string& name) { return files.read(stores.PathOf(name)); }
  void writeStore(const std::string& name, const nlohmann::json& value) {
    stores.WriteFile(stores.PathOf(name), value);
  }
};

}  // namespace gui
