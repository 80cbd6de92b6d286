#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folivra {

// The parameters of a page event, in the order they are written; a missing
// value writes the key alone.
using TraceParams = std::vector<std::pair<std::string, std::optional<std::string>>>;

// A rough size for event names: the number itself below 10, then "10+",
// "20+", "30+", "40+", "50+", "100+", "200+", "300+", "400+", "500+" and
// "1000+" from each of those up.
std::string getCountBand(std::int64_t count);

// How long a first session lasted: "5m" up to and including five minutes,
// then "10m", "30m", "60m" up to those, longer "1h+".
std::string shortDurationBand(std::chrono::seconds duration);

// Pairs as a URI query: "a=1&b" with every byte but letters, digits and
// "-._~" percent-encoded, and blanks as "+".
std::string queryEncode(const TraceParams& params);

// An event path as it becomes a breadcrumb: a path without a leading "/" is
// put below `scope` (the current route or page), the first "//" becomes "/",
// all is lower-cased, and `params`, when given, follow after "?".
std::string normalizeEventPath(std::string_view path, std::string_view scope,
                               const std::optional<TraceParams>& params = std::nullopt);

}  // namespace folivra
