#pragma once

#include <QtSvg/QSvgRenderer>

#include "ui/painting/svg_picture.h"

namespace ui {

struct SvgPicture::Impl {
  // Rendering does not change the document; Qt's API is not const.
  mutable QSvgRenderer renderer;
};

}  // namespace ui
