/*
 * Works out how content of one size goes into a box of another: which part of the content is shown
 * and how large that part is drawn. Only sizes are computed, so the caller still has to position
 * the result.
 */
#include "ui/painting/box_fit.h"

namespace ui {

FittedSizes applyBoxFit(BoxFit fit, Size input, Size output) {
  // Returning two zero sizes here also protects the divisions by width and height below.
  if (input.isEmpty() || output.isEmpty()) return {};
  Size source = input, destination = output;
  const double inputRatio = input.width / input.height, outputRatio = output.width / output.height;
  switch (fit) {
    case BoxFit::fill:
      break;
    case BoxFit::contain:
      // Content of 200x100 in a 100x100 box has ratio 2 against 1, so the width binds and it is
      // drawn at 100x50.
      destination = outputRatio > inputRatio ? Size{input.width * output.height / input.height, output.height}
                                             : Size{output.width, input.height * output.width / input.width};
      break;
    case BoxFit::cover:
      // The same 200x100 content is cropped to a 100x100 source that fills the box.
      source = outputRatio > inputRatio ? Size{input.width, input.width / outputRatio}
                                        : Size{input.height * outputRatio, input.height};
      break;
    case BoxFit::fitWidth:
      destination = {output.width, input.height * output.width / input.width};
      if (destination.height > output.height) {
        // Too tall at full width, so the source loses height instead: 100x200 content in a 100x100
        // box shows 100x100 of itself.
        source = {input.width, input.width * output.height / output.width};
        destination = output;
      }
      break;
    case BoxFit::fitHeight:
      destination = {input.width * output.height / input.height, output.height};
      if (destination.width > output.width) {
        source = {input.height * output.width / output.height, input.height};
        destination = output;
      }
      break;
    case BoxFit::none:
      source = {std::min(input.width, output.width), std::min(input.height, output.height)};
      destination = source;
      break;
    case BoxFit::scaleDown:
      destination = input;
      if (input.width > output.width || input.height > output.height) {
        destination = outputRatio > inputRatio ? Size{input.width * output.height / input.height, output.height}
                                               : Size{output.width, input.height * output.width / input.width};
      }
      break;
  }
  return {source, destination};
}

}  // namespace ui
