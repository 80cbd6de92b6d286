#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <folivra/maker.h>

namespace folivra {

// The web domain of the product's own site, whose pages learn where a
// visitor came from; a build setting, which the site's address follows.
inline constexpr std::string_view kMakerWebDomain = FOLIVRA_MAKER_DOMAIN;

// Opens a web page or mail address in the desktop's programs: only http,
// https and mailto addresses, trimmed; pages on the product's site (the
// domain or a subdomain of it) get the query parameter
// "from=Folivra-windows". Everything else is logged and dropped. Never
// throws, and does not wait for the opener.
void openURL(std::string_view text);

// The address openURL would open; empty when it would refuse (and log why).
std::string prepareURLToOpen(std::string_view text);

// Replaces the desktop's opener; an empty function restores it.
using URLOpener = std::function<void(const std::string& address)>;
void setURLOpenerForTesting(URLOpener opener);

}  // namespace folivra
