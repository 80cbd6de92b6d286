#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "trace/trace_text.h"

namespace folivra {

// Whether the text names a file: an absolute path or a "file:" URL.
bool namesFile(const std::string& text);

// Every string in `value` that names a file, shortened by redactPath, so
// that crash reports never carry a user's folder and file names.
void redactFileNames(nlohmann::json& value);
void redactFileNames(TraceParams& params);

}  // namespace folivra
