#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace folivra {

// The axis a theatre scrolls, traverses or reorders along.
enum class Axis { horizontal, vertical };

// Rows one after another, or cells that wrap into rows.
enum class TheatreLayoutType { list, grid };

// Whether a selection came from the owner's code or from the user's input;
// owners react differently (a tab strip scrolls for both, saves only for one).
enum class UISelectionChangedCause { programmatically, user };

// Where, relative to an item, something goes: before it, after it, or onto
// it (a drop in a tree, meaning "as its first child").
enum class Affinity { start, end, center };

// The stage's animation phase; anything but none means rows are moving.
enum class StagePhase { none, frame1, frame2, frame3 };

// Text forms for log lines: the type's name, a dot and the value's name.
std::string_view toString(TheatreLayoutType value);
std::string_view toString(UISelectionChangedCause value);
std::string_view toString(Affinity value);
std::string_view toString(StagePhase value);

// How long an animated insert, delete or reorder takes.
inline constexpr std::chrono::milliseconds kTheatreAnimationDuration{160};

// Each record of a displayed item gets a key no other record ever had, so a
// row re-inserted by undo keeps its identity and a replaced one gets a new one.
using TheatreItemKey = std::uint64_t;
TheatreItemKey nextTheatreItemKey();

}  // namespace folivra
