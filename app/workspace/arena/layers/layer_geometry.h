#pragma once

#include "ui/painting/geometry.h"
#include "ui/widgets/framework.h"
#include "ui/widgets/key.h"

namespace folivra {

class Editor;
class PDFViewport;

// The editor's document view once the engine has drawn its first frame, and
// with it the pages' places; null before.
PDFViewport* framedViewport(const Editor& editor);

// `child` over exactly `rect` of the Stack it is put in.
ui::WidgetRef placed(const ui::Rect& rect, ui::WidgetRef child, ui::Key key = {});

}  // namespace folivra
