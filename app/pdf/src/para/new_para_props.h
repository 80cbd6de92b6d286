#pragma once

#include <nlohmann/json.hpp>

#include "ui/foundation/future.h"

namespace folivra {

class AttributeSet;
class Editor;

// The props a new text block or free-text annotation starts with, from the
// text and colour of `attributes`: {"beginningStyle": the style's index in
// the document's style table (-1 when it could not be registered),
// "alignment": the alignment's name}. The editor must outlive the call.
ui::Future<nlohmann::json> getDefaultPropsForNewPara(Editor& editor, const AttributeSet& attributes);

}  // namespace folivra
