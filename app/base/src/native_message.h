#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace folivra {

// A value of the wrong type where a message's protocol requires one.
class TypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class NativeMessage;
// Received messages are shared by every listener and the waiting request,
// which read them and do not change them.
using NativeMessagePtr = std::shared_ptr<const NativeMessage>;

// One message between the application and the host or the engine: a JSON
// object whose reserved keys begin with "_" ("_name", "_id", "_to",
// "_success", "_error", ...).
class NativeMessage {
 public:
  // Throws TypeError when `map` is not a JSON object.
  explicit NativeMessage(nlohmann::json map);
  ~NativeMessage();
  NativeMessage(const NativeMessage&) = delete;
  NativeMessage& operator=(const NativeMessage&) = delete;

  // The absence of an answer: a dropped request, a closed channel, a reply
  // that never came or could not be read. Shared; it never reads as success.
  static const NativeMessagePtr& empty();
  bool isEmpty() const { return noAnswer_; }

  // The value under `key`, null when absent.
  const nlohmann::json& operator[](std::string_view key) const;
  bool contains(std::string_view key) const;
  const nlohmann::json& map() const { return *map_; }

  // "_name"; throws TypeError when the message has no string name.
  const std::string& name() const;
  // "_success": absent or null is true, except for a message that carries no
  // answer; throws TypeError when it is not a boolean.
  bool success() const;
  // The compact JSON text; throws when a value cannot be written.
  std::string content() const;
  // {key: value, ...} with passwords masked, for log lines.
  std::string toString() const;

 private:
  struct NoAnswer {};
  explicit NativeMessage(NoAnswer);

  std::unique_ptr<nlohmann::json> map_;
  bool noAnswer_ = false;
};

// success() that never throws: no answer and a "_success" that is not a
// boolean both read as failure.
bool readsAsSuccess(const NativeMessage& reply);

using MessageBytes = std::vector<std::uint8_t>;

// The bytes of messages on every channel, in both directions.
namespace NativeMessageCodec {

// UTF-8 compact JSON of the message's map.
MessageBytes encodeMessage(const NativeMessage& message);

// A new message from received bytes; NativeMessage::empty() for absent
// bytes. The engine may frame its messages: 0xFA 0xFB, two unread bytes, the
// JSON length as a big-endian 32-bit number, the JSON and a binary tail,
// which is dropped. Never throws: text that is not a JSON object (or nests
// too deeply), malformed UTF-8 and a bad frame give the empty message, so
// that an unreadable reply reads as no answer, unlike a real "{}"; each is
// reported.
NativeMessagePtr decodeMessage(std::optional<std::span<const std::uint8_t>> bytes);

}  // namespace NativeMessageCodec

}  // namespace folivra
