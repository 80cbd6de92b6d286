#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "trace/trace_text.h"

namespace folivra {

// Whether the text may name a file or a place: a path (absolute, relative,
// from the home folder or with back-slashes) or a URL of any scheme.
bool namesPathOrURL(std::string_view text);

// Every string in `value` that names a path or URL, shortened by redactPath,
// so that crash reports never carry a user's folder and file names.
void redactFileNames(nlohmann::json& value);
void redactFileNames(TraceParams& params);

}  // namespace folivra
