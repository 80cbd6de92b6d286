#include "trace/trace_text.h"

#include <array>
#include <cctype>

namespace folivra {

std::string getCountBand(std::int64_t count) {
  constexpr std::array<std::int64_t, 11> kBands = {1000, 500, 400, 300, 200, 100, 50, 40, 30, 20, 10};
  for (std::int64_t band : kBands) {
    if (count >= band) return std::to_string(band) + "+";
  }
  return std::to_string(count);
}

std::string shortDurationBand(std::chrono::seconds duration) {
  using std::chrono::minutes;
  if (duration <= minutes(5)) return "5m";
  if (duration <= minutes(10)) return "10m";
  if (duration <= minutes(30)) return "30m";
  if (duration <= minutes(60)) return "60m";
  return "1h+";
}

namespace {

void appendQueryComponent(std::string& out, std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
}

}  // namespace

std::string queryEncode(const TraceParams& params) {
  std::string query;
  for (const auto& [key, value] : params) {
    if (!query.empty()) query += '&';
    appendQueryComponent(query, key);
    if (value) {
      query += '=';
      appendQueryComponent(query, *value);
    }
  }
  return query;
}

std::string normalizeEventPath(std::string_view path, std::string_view scope, const std::optional<TraceParams>& params) {
  std::string result(path);
  if (!result.starts_with('/')) {
    result = std::string(scope) + "/" + result;
    if (auto twoSlashes = result.find("//"); twoSlashes != std::string::npos) result.erase(twoSlashes, 1);
  }
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (params) result += "?" + queryEncode(*params);
  return result;
}

}  // namespace folivra
