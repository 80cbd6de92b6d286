#pragma once

#include <string_view>

#include "zelk.h"

namespace zelk {

// The host's log sinks from ZELK_Start. Callers never pass passwords or
// document text.
void setLogSinks(ZELKLineLog line, ZELKTaggedLog tagged);
void logLine(std::string_view text);

}  // namespace zelk
