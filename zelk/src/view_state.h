#pragma once

#include <cstdint>
#include <string>

namespace zelk {

// What the application last told the engine about its view.
struct ViewState {
  double zoom = 1;          // logical px per document unit
  double xOffset = 0;       // scroll position, zoomed document px
  double yOffset = 0;
  double width = 0;         // view size, logical px
  double height = 0;
  double pixelRatio = 1;    // device px per logical px
  bool twoUp = false;
  int pinchPhase = 0;       // 1, 2, 3: a pinch is in progress
  bool sizeKnown = false;   // a "/DidChangeView" gave the size
};

// The position and size of one frame, as its "/Frame" metrics report it.
struct FrameGeometry {
  int32_t pixelWidth = 0;
  int32_t pixelHeight = 0;
  double pixelRatio = 1;
  double zoom = 1;
  double x = 0;  // zoomed-document px of the view's top-left corner
  double y = 0;
  double spaceLeft = 0;  // centring space of a document narrower than the view
  double spaceTop = 0;   // pages are never centred vertically
  bool transforming = false;

  // Device pixels per document unit.
  double deviceScale() const { return zoom * pixelRatio; }
};

// The frame a view shows of a document `documentWidth` units wide.
FrameGeometry frameGeometry(const ViewState& view, double documentWidth);

// The complete "/Frame" message for a frame of this geometry.
std::string frameMetricsText(const FrameGeometry& geometry);

}  // namespace zelk
