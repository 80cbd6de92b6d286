#pragma once

// A minimal host for the engine inside a fuzz target: the target's own
// thread is the main thread and drains what the engine posts. Waiting has
// no time-out of its own: a reply or frame that never comes is a hang, which
// libFuzzer's -timeout reports as a finding.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "zelk.h"

namespace fuzz {

using Json = nlohmann::json;

// One connection with everything it delivered, in delivery order.
class EngineConnection {
 public:
  // type 0: a document connection for `params`; type 1: the processor.
  // The engine starts (testing mode on) with the first connection.
  EngineConnection(int type, const Json& params);
  // Closes the connection the way the application does ("/Close", then
  // ZELK_CloseConnection after the engine asked for it).
  ~EngineConnection();
  EngineConnection(const EngineConnection&) = delete;
  EngineConnection& operator=(const EngineConnection&) = delete;

  bool isOpen() const { return connection_ != nullptr; }
  void sendBytes(std::string_view bytes);
  // Text the input chose may be malformed UTF-8, which JSON text cannot
  // carry; raw bytes go through sendBytes.
  void send(const Json& message) { sendBytes(message.dump(-1, ' ', false, Json::error_handler_t::replace)); }
  // Sends `message` with the next "_id" and returns the id.
  std::int64_t post(Json message);
  // Runs posted main-thread tasks until `done` holds.
  void runUntil(const std::function<bool()>& done);
  // The reply to the request `id`, waited for.
  const Json& replyTo(std::int64_t id);
  // The first message named `name` for which `match` holds, waited for.
  const Json& waitFor(std::string_view name, const std::function<bool(const Json&)>& match = nullptr);
  void waitForFrame();
  // The first message (from the start) for which `match` holds, waited for.
  const Json& waitForMatch(const std::function<bool(const Json&)>& match);

  // Every text message, parsed (a text that is no JSON object is kept as
  // null, so that a check can find it).
  const std::deque<Json>& messages() const { return messages_; }
  int frames() const { return frames_; }
  bool malformedMessage() const { return malformed_; }

 private:
  ZELKConnection connection_ = nullptr;
  ZELKCallbacks table_{};
  std::deque<Json> messages_;
  int frames_ = 0;
  bool malformed_ = false;
  bool closeRequested_ = false;
  bool closed_ = false;
  std::int64_t nextId_ = 1;
};

// The input's bytes in a temporary file, removed again on destruction.
class TemporaryInput {
 public:
  TemporaryInput(const std::uint8_t* data, std::size_t size);
  ~TemporaryInput();
  TemporaryInput(const TemporaryInput&) = delete;
  TemporaryInput& operator=(const TemporaryInput&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The parameters of a document connection opening `path` in light mode.
Json documentParams(const std::string& path);

}  // namespace fuzz
