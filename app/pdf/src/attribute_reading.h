#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "pdf/src/attribute.h"

namespace folivra {

// How the kinds' attribute sets read the values they share.

// "rect" of the source as a JSON rectangle; the zero rectangle when absent
// (rectFromJson reports a value it cannot read and gives the zero rectangle).
ui::Rect readRectAttribute(const PropSource& source);
// A 32-bit ARGB integer; 0 (transparent black) when missing or no integer.
std::uint32_t readColorAttribute(const nlohmann::json& value);

}  // namespace folivra
