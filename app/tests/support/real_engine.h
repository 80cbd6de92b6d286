#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fake_host.h"
#include "ui/embedding/texture_registrar.h"
#include "ui/foundation/virtual_event_loop.h"
#include "ui/services/binary_messenger.h"

namespace folivra::testing {

// Starts the engine in this process once; its work reaches the current loop.
bool startRealEngineOnce();

// Runs `loop` until `done`, waiting for the engine's work between turns;
// false when a generous limit passes first (a hang, not a timing).
bool runUntilEngine(ui::VirtualEventLoop& loop, const std::function<bool()>& done);

// What the host does for engine connections, cut down to messages and
// pictures: it creates the connection for "/Connection.Create", passes
// bytes both ways on "//conn#<id>" and, given a registrar, shows each
// connection's frames as the texture whose id is the connection id. Engine
// messages wait until the application listens on the channel.
class EngineRelay {
 public:
  EngineRelay(ui::MessengerPair& messengers, FakeHost& host, ui::TextureRegistrar* textures = nullptr);
  ~EngineRelay();
  EngineRelay(const EngineRelay&) = delete;
  EngineRelay& operator=(const EngineRelay&) = delete;

  bool allClosed() const;

 private:
  struct Connection;
  nlohmann::json create(const nlohmann::json& request);
  void flush(Connection& c);

  ui::MessengerPair& messengers_;
  ui::TextureRegistrar* textures_;
  std::map<std::int64_t, std::unique_ptr<Connection>> connections_;
  std::int64_t nextId_ = 1;
};

}  // namespace folivra::testing
