#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zelk {

using Json = nlohmann::ordered_json;

// Protocol failure codes besides the load codes 2 to 5.
enum ErrorCode : int {
  kUnknownMessage = 1,
  kUnreadable = 2,
  kNotPdf = 3,
  kWrongPassword = 4,
  kUnsupportedEncryption = 5,
  kMalformed = 6,
  kNotFound = 7,
  kFailed = 8,
  kWrongState = 9,
  // Another program wrote into the opened file: the document cannot be
  // written, to that file or any other.
  kFileRewritten = 10,
};

// One message from the application, parsed.
struct Message {
  std::string name;
  std::optional<int64_t> id;  // "_id", when it is an integer
  std::string handler;        // "" for none ("NONE" counts as none)
  Json body;

  // Parses one JSON object with a string "_name"; none otherwise.
  static std::optional<Message> parse(std::string_view bytes);
};

// The late reply to `request`, "_success" true, with `fields` added.
Json successReply(const Message& request, Json fields = Json::object());
// A failure reply; always with an explicit "_success" false.
Json failureReply(const Message& request, int code, std::string_view error);
// An event with this name and fields.
Json event(std::string_view name, Json fields = Json::object());

// Number fields: integers and floats alike, only finite values.
std::optional<double> numberField(const Json& object, std::string_view key);
// A whole number within [min, max]; anything else (a fraction, a value out of
// range, a non-number) reads as missing. Range is checked before any cast.
std::optional<int> intField(const Json& object, std::string_view key, int min, int max);
std::optional<std::string> textField(const Json& object, std::string_view key);
// An ARGB colour: an integer within [0, 4294967295].
std::optional<uint32_t> colourField(const Json& object, std::string_view key);
std::optional<bool> boolField(const Json& object, std::string_view key);

// The application's messages that are sent, never posted: they are never
// answered, not even with a failure.
bool isSentMessage(std::string_view name);

// Serialises a message for the host. Invalid UTF-8 is replaced, never sent.
std::string encode(const Json& message);

// A file path from the application: a plain path, or a "file://" URL
// (percent-decoded).
std::string pathFromUrl(std::string_view url);

}  // namespace zelk
