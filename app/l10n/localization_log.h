#pragma once

#include <functional>
#include <string_view>

namespace folivra {

// Where the texts' warnings go: a tag (the language class's name) and a message.
// Standard error until the application hands its logger in.
using LocalizationWarningSink = std::function<void(std::string_view tag, std::string_view message)>;

// Installs a sink (an empty one restores standard error); returns the previous one.
LocalizationWarningSink setLocalizationWarningSink(LocalizationWarningSink sink);

void logLocalizationWarning(std::string_view tag, std::string_view message);

}  // namespace folivra
