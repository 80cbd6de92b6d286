#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace gui {

// Typed reads of a window-channel request's members. A required member that is
// missing, or a member of another type than asked, throws the JSON library's
// error: the dispatcher takes that as a malformed request.

std::string RequiredString(const nlohmann::json& request, const char* key);
bool RequiredBool(const nlohmann::json& request, const char* key);
double RequiredNumber(const nlohmann::json& request, const char* key);
// Integers only: 1.5 or "1" are not integers.
std::int64_t RequiredInteger(const nlohmann::json& request, const char* key);

// Members whose absence counts as the fallback; when present they must have the type.
std::string StringOr(const nlohmann::json& request, const char* key, const std::string& fallback = "");
bool BoolOr(const nlohmann::json& request, const char* key, bool fallback);
// Integers only, as RequiredInteger reads them.
std::int64_t IntegerOr(const nlohmann::json& request, const char* key, std::int64_t fallback);

}  // namespace gui
