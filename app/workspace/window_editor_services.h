#pragma once

#include "pdf/src/editor_services.h"

namespace folivra {

// The editor services of the running program, over the window of the run
// (looked up at each use, so they may be made before it exists): the
// selected tab and its printing, Save As through the window's save panel,
// the alert dialogs over the root screen, and the tracer and telemetry.
// The viewport and the element stores are left to the document tab.
EditorServices windowEditorServices();

}  // namespace folivra
