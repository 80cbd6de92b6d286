/*
 * Lays out the work area of an open document and keeps what floats over it in step with the
 * editor. The state stacks the floating bar over a row of side panels and document view, and a
 * listener on the editor's mode notifier rebuilds the middle of that row, where the mode bars
 * slide in and out. Arenas share one signature hook, which the state takes over when it starts and
 * again when its tab is selected, so the last arena to do so answers it.
 */
#include "workspace/arena/arena.h"

#include "pdf/src/editor.h"
#include "ui/animation/curves.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/implicit_animations.h"
#include "ui/widgets/key.h"
#include "ui/widgets/listenable_builder.h"
#include "workspace/arena/add_signature_hook.h"
#include "workspace/arena/editor_widget.h"
#include "workspace/arena/find/findpad.h"
#include "workspace/arena/floatingbar/floatingbar_container.h"
#include "workspace/arena/modebars/modebar.h"
#include "workspace/arena/sidebar/sidebar.h"

namespace folivra {

namespace {

// A mode bar centred at the top, in sight while its mode is current.
ui::WidgetRef modebarSlot(const char* name, double width, bool shown, ui::WidgetRef bar) {
  // The key ties a bar to its element across rebuilds, so a changed top is animated. Hidden, the
  // 32 high bar spans -40 to -8, wholly above the stack's edge; shown, it spans 4 to 36.
  return ui::AnimatedPositioned({
      .key = ui::ValueKey(name),
      .top = shown ? Arena::kModebarShownTop : Arena::kModebarHiddenTop,
      .width = width,
      .height = 32,
      .duration = Arena::kModebarSlideTime,
      .curve = shown ? ui::Curve(ui::Curves::easeOut) : ui::Curve(ui::Curves::easeIn),
      .child = std::move(bar),
  });
}

class ArenaState : public WorkspaceBoundState<Arena> {
 public:
  void initState() override {
    // The hook is set from here since weak_from_this() is still empty in a constructor.
    WorkspaceBoundState::initState();
    serveAddSignatureDialog();
  }

  ui::WidgetRef build(ui::BuildContext&) override {
    return ui::FocusScope({
        .debugLabel = "Arena",
        .child = ui::Stack({
            .fit = ui::StackFit::expand,
            .children =
                {
                    ui::Row({
                        .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                        .children = {Sidebar(sharedWorkspace()), ui::Expanded({.child = content()}),
                                     Findpad(sharedWorkspace())},
                    }),
                    FloatingbarContainer({.key = ui::ValueKey("FloatingbarContainer"), .editor = &editor()}),
                },
        }),
    });
  }

 protected:
  void onWorkspaceChanged() override {
    if (mounted()) setState();
  }
  // The signature dialog opens in the tab the user works in.
  void onTabSelected() override { serveAddSignatureDialog(); }

 private:
  ui::WidgetRef content() {
    return ui::ListenableBuilder({
        .listenables = {&editor().modeNotifier()},
        .builder =
            [this](ui::BuildContext&, const ui::WidgetRef&) {
              // Read inside the builder, so that each rebuild sees the current mode. Both bars
              // stay in the tree in every mode, which lets the one leaving slide out.
              const Mode& mode = editor().mode();
              return ui::Stack({
                  .alignment = ui::Alignment::topCenter(),
                  .fit = ui::StackFit::expand,
                  .children = {
                      EditorWidget(sharedWorkspace(), ui::ValueKey("ArenaView")),
                      modebarSlot("AnnotationModebar", 480, mode.isAnnotation(), std::make_shared<AnnotationModebar>(editor())),
                      modebarSlot("ContentModebar", 240, mode.isContent(), std::make_shared<ContentModebar>(editor())),
                  },
              });
            },
    });
  }

  // The hook outlives the arena: once the arena has gone, it opens nothing
  // rather than a dialog over a closed tab. Another tab's editor asking gets
  // nothing either: its dialog would open over this document.
  void serveAddSignatureDialog() {
    addSignatureDialogHook() = [weak = weak_from_this(), this](Editor& asking) {
      // The weak pointer comes first: `this` is captured raw, and mounted() may be called only
      // while the state lives.
      if (weak.expired() || !mounted() || &asking != &editor()) return ui::Future<void>::fromValue();
      return showAddSignatureDialog(context(), editor());
    };
  }
};

}  // namespace

std::unique_ptr<ui::StateBase> Arena::createState() const { return std::make_unique<ArenaState>(); }

}  // namespace folivra
