/*
 * Wraps a JSON object as a message and converts it to and from bytes. Incoming bytes are either
 * plain JSON text or a frame with a binary header; both end in parseObject(), and whatever cannot
 * be read is reported and becomes the shared empty() message. That message reads as failure,
 * whereas an ordinary message without "_success" reads as success.
 */
#include "base/src/native_message.h"

#include <nlohmann/json.hpp>

#include "base/src/json_util.h"
#include "base/src/logger.h"
#include "base/src/message_text.h"
#include "base/src/stack_trace.h"
#include "common/utf8_check.h"

namespace folivra {
namespace {

using nlohmann::json;

constexpr std::size_t kFrameHeaderSize = 8;

void report(const std::string& text) { Logger::captureException(GenericError(text), currentStackTrace()); }

// The JSON object in the bytes, or none (reported) when they hold anything else.
std::optional<json> parseObject(std::span<const std::uint8_t> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  try {
    json map = parseJson(text);
    if (map.is_object()) return map;
    report("message is not a JSON object: " + std::string(map.type_name()));
  } catch (const std::exception& error) {
    Logger::captureException(error, currentStackTrace());
  }
  return std::nullopt;
}

// The caller has checked that there are more than 8 bytes, so the subtractions below cannot wrap.
// The length is big-endian in bytes 4 to 7: 00 00 01 2C means 300. Each byte is widened to
// unsigned before the shift, as shifting a large one by 24 would overflow an int.
NativeMessagePtr decodeFramed(std::span<const std::uint8_t> bytes) {
  std::uint32_t length = (std::uint32_t(bytes[4]) << 24) | (std::uint32_t(bytes[5]) << 16) |
                         (std::uint32_t(bytes[6]) << 8) | std::uint32_t(bytes[7]);
  if (length > bytes.size() - kFrameHeaderSize) {
    report("framed message: length " + std::to_string(length) + " exceeds the " +
           std::to_string(bytes.size() - kFrameHeaderSize) + " bytes after the header");
    return NativeMessage::empty();
  }
  // Bytes beyond the stated length are ignored.
  auto jsonBytes = bytes.subspan(kFrameHeaderSize, length);
  if (!isValidUtf8(std::string_view(reinterpret_cast<const char*>(jsonBytes.data()), jsonBytes.size()))) {
    report("framed message: malformed UTF-8");
    return NativeMessage::empty();
  }
  auto map = parseObject(jsonBytes);
  return map ? std::make_shared<NativeMessage>(std::move(*map)) : NativeMessage::empty();
}

}  // namespace

NativeMessage::NativeMessage(json map) : map_(std::make_unique<json>(std::move(map))) {
  // Looks at map_, because the parameter has already been moved from.
  if (!map_->is_object()) throw TypeError("a message must be a JSON object, not " + std::string(map_->type_name()));
}

// The map is empty, so the flag is what makes success() answer false here.
NativeMessage::NativeMessage(NoAnswer) : map_(std::make_unique<json>(json::object())), noAnswer_(true) {}

NativeMessage::~NativeMessage() = default;

const NativeMessagePtr& NativeMessage::empty() {
  static const NativeMessagePtr instance(new NativeMessage(NoAnswer{}));
  return instance;
}

// A missing key and an explicit null look alike here; contains() tells them apart. The static null
// keeps the returned reference valid when nothing is found.
const json& NativeMessage::operator[](std::string_view key) const {
  static const json null;
  auto it = map_->find(key);
  return it == map_->end() ? null : *it;
}

bool NativeMessage::contains(std::string_view key) const { return map_->find(key) != map_->end(); }

const std::string& NativeMessage::name() const {
  const json& value = (*this)["_name"];
  if (!value.is_string()) throw TypeError("message has no string \"_name\": " + toString());
  return value.get_ref<const std::string&>();
}

// Absent or null counts as success, a boolean speaks for itself, and anything else throws;
// readsAsSuccess() turns that throw into false.
bool NativeMessage::success() const {
  if (noAnswer_) return false;
  const json& value = (*this)["_success"];
  if (value.is_null()) return true;
  if (!value.is_boolean()) throw TypeError("\"_success\" is not a boolean: " + maskedJsonText(value));
  return value.get<bool>();
}

bool readsAsSuccess(const NativeMessage& reply) {
  try {
    return reply.success();
  } catch (const TypeError&) {
    return false;
  }
}

// Unlike toString(), this text is unmasked: it is what gets sent and does not belong in a log.
std::string NativeMessage::content() const { return jsonEncode(*map_); }

std::string NativeMessage::toString() const { return plainText(*map_); }

MessageBytes NativeMessageCodec::encodeMessage(const NativeMessage& message) {
  std::string text = message.content();
  return MessageBytes(text.begin(), text.end());
}

NativeMessagePtr NativeMessageCodec::decodeMessage(std::optional<std::span<const std::uint8_t>> bytes) {
  if (!bytes) return NativeMessage::empty();
  // 0xFA cannot occur in UTF-8, so plain JSON text is not mistaken for a frame. The size test
  // comes first and guards the two index reads.
  if (bytes->size() > kFrameHeaderSize && (*bytes)[0] == 0xFA && (*bytes)[1] == 0xFB) return decodeFramed(*bytes);
  if (!isValidUtf8(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))) {
    report("message: malformed UTF-8");
    return NativeMessage::empty();
  }
  // Text that is not a JSON object is no answer: a reply without keys would
  // read as success.
  auto map = parseObject(*bytes);
  return map ? std::make_shared<NativeMessage>(std::move(*map)) : NativeMessage::empty();
}

}  // namespace folivra
