#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace folivra {

// A random (version 4) UUID as 32 lower-case hexadecimal digits in groups of
// 8-4-4-4-12, from a cryptographically secure source.
std::string newInstallId();

// The UUID text of 16 random bytes, with the version and variant bits set.
std::string installIdFromBytes(std::array<std::uint8_t, 16> bytes);

}  // namespace folivra
