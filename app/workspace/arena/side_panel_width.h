#pragma once

namespace folivra {

// The widths the two side panels of a document (the sidebar and the find
// pad) share, and how both take a width the user drags them to.
struct SidePanelWidth {
  static constexpr double kDefault = 220;
  static constexpr double kMin = 180;
  static constexpr double kMax = 400;
  // Dragged narrower than this, the panel closes.
  static constexpr double kClose = 188;

  // Takes `requested` into `width`: outside kMin..kMax it is ignored and
  // false answered; below kClose the panel closes (`visible` false) and its
  // next opening starts at the default width.
  static bool apply(double requested, double& width, bool& visible) {
    if (!(requested >= kMin && requested <= kMax)) return false;
    width = requested;
    if (requested < kClose) {
      visible = false;
      width = kDefault;
    }
    return true;
  }
};

}  // namespace folivra
