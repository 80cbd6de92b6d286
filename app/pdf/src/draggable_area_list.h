#pragma once

#include <memory>
#include <vector>

#include "pdf/src/draggable_area.h"

namespace folivra {

// Puts a freshly made area into `areas`: the area of the same name keeps its
// identity, so that views and drags holding it follow, and takes the new
// rectangle; an area of a new name is added.
void placeDraggableArea(std::vector<std::shared_ptr<DraggableArea>>& areas, std::shared_ptr<DraggableArea> made);

}  // namespace folivra
