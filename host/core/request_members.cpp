/*
 * Reads typed members out of a parsed JSON request. The Required readers go through at(), which
 * throws for a missing key; the Or readers go through find(), so that a missing key gives the
 * fallback. Both integer readers end in IntegerOf and so accept the same values.
 */
#include "host/core/request_members.h"

namespace gui {

using nlohmann::json;

std::string RequiredString(const json& request, const char* key) {
  return request.at(key).get<std::string>();
}

bool RequiredBool(const json& request, const char* key) { return request.at(key).get<bool>(); }

// A whole number is taken too: 3 comes back as 3.0.
double RequiredNumber(const json& request, const char* key) { return request.at(key).get<double>(); }

namespace {

std::int64_t IntegerOf(const json& member) {
  // The library would cut a floating-point number to an integer without a word.
  if (!member.is_number_integer()) {
    throw json::type_error::create(302, std::string("type must be integer, but is ") + member.type_name(),
                                   &member);
  }
  // An unsigned number above the signed range would come back wrapped round.
  if (member.is_number_unsigned() && member.get<std::uint64_t>() > INT64_MAX) {
    // 9223372036854775808, one above the largest signed value, ends here.
    throw json::out_of_range::create(406, "integer does not fit 64 bits", &member);
  }
  return member.get<std::int64_t>();
}

}  // namespace

std::int64_t RequiredInteger(const json& request, const char* key) { return IntegerOf(request.at(key)); }

// A member that is present but null is not absent: get throws for it, and the fallback is not
// used.
std::string StringOr(const json& request, const char* key, const std::string& fallback) {
  const auto member = request.find(key);
  return member == request.end() ? fallback : member->get<std::string>();
}

bool BoolOr(const json& request, const char* key, bool fallback) {
  const auto member = request.find(key);
  return member == request.end() ? fallback : member->get<bool>();
}

std::int64_t IntegerOr(const json& request, const char* key, std::int64_t fallback) {
  const auto member = request.find(key);
  return member == request.end() ? fallback : IntegerOf(*member);
}

}  // namespace gui
