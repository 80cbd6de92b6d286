#pragma once

#include <string>
#include <string_view>

namespace folivra {

// Standard Base64 of the bytes, with "=" padding.
std::string base64Encode(std::string_view bytes);

// Text made safe to stand as text in HTML: "&", "<", ">", '"' and "'"
// become character references.
std::string escapeHTML(std::string_view text);

}  // namespace folivra
