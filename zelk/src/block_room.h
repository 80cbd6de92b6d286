#pragma once

// MuPDF's headers: include only from sources that use MuPDF themselves.

#include <vector>

#include "content_model.h"

namespace zelk {

struct HorizontalRoom {
  double left = 0, right = 0;  // MuPDF page coordinates (points)
};

// Where across the page the text block `part`, standing in `box`, may
// widen: within the page's margins (the narrower of the two that its text
// leaves on the paper, on both sides) and short of any other content that
// stands beside the block.
HorizontalRoom roomBeside(const std::vector<ContentElement>& elements, const ContentElement& part,
                          fz_rect box, fz_rect paper);

}  // namespace zelk
