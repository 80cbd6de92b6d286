#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace folivra {

// The message with every "password" and "newPassword" value masked, at any
// depth and inside the parameters text of "/Connection.Create", the key code
// and character of keyboard "/Input", and the form text of "/Form.Paste" and
// of the replies "RE:/Form.Copy" and "RE:/Form.Cut", so that no password
// reaches a log line or a trace file.
nlohmann::json maskPasswords(const nlohmann::json& message);

// The compact JSON text of maskPasswords(message); never throws (text that is
// not UTF-8 is replaced).
std::string maskedJsonText(const nlohmann::json& message);

// The plain text form of a value: {key: value, ...} and [a, b] with texts
// unquoted; passwords are masked.
std::string plainText(const nlohmann::json& value);

}  // namespace folivra
