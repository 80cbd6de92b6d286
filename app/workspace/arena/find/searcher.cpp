#include "workspace/arena/find/searcher.h"

#include "pdf/src/editor.h"

namespace folivra {

void Searcher::init() { initialized_ = editor_.findManager() != nullptr; }

}  // namespace folivra
