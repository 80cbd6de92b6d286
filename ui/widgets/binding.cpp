/*
 * Drives one window's frames. A change in the widget or render tree asks the scheduler for a
 * frame, the request posts a task to the event loop, and that task leads to build, layout and
 * paint in drawFrame. The root element, mounted in the constructor, is where a new screen widget
 * or window configuration enters the tree.
 */
#include "ui/widgets/binding.h"

#include "ui/widgets/render_object_widget.h"

namespace ui {

namespace {

WidgetsBinding* currentBinding = nullptr;

// The root of the widget tree: owns the render view.
class RootWidget : public SingleChildRenderObjectWidget {
 public:
  RootWidget(RenderView::Configuration configuration, WidgetRef child)
      : SingleChildRenderObjectWidget({}, std::move(child)), configuration(configuration) {}
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override {
    return std::make_unique<RenderView>(configuration);
  }
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override {
    static_cast<RenderView&>(renderObject).setConfiguration(configuration);
  }
  RenderView::Configuration configuration;
};

}  // namespace

WidgetsBinding::WidgetsBinding(RenderView::Configuration configuration)
    : pipeline_([this] { scheduler_.ensureVisualUpdate(); }),
      buildOwner_([this] { scheduler_.ensureVisualUpdate(); }),
      gestures_([this](Offset position) { return renderView().hitTestAt(position); }),
      previous_(currentBinding) {
  currentBinding = this;
  // By default a frame runs as the loop's next task; a window's embedding or
  // a test may drive frames itself instead.
  scheduler_.setFrameRequester([this, alive = std::weak_ptr<bool>(alive_)] {
    // Without a current loop nothing is posted, and the frame waits until someone calls
    // handleFrame.
    EventLoop* loop = EventLoop::currentOrNull();
    if (!loop) return;
    loop->post([this, alive, loop] {
      if (alive.lock()) handleFrame(loop->now());
    });
  });
  scheduler_.setMicrotaskRunner([] {
    if (EventLoop* loop = EventLoop::currentOrNull()) loop->runMicrotasks();
  });
  scheduler_.addPersistentFrameCallback([this](auto) {
    drawFrame();
    // The layout may have moved hover regions under a resting mouse.
    if (gestures_.mouseTracker().mouseIsConnected()) gestures_.mouseTracker().updateAllDevices();
  });
  WidgetRef rootWidget = RootWidget(configuration, nullptr);
  root_ = rootWidget->createElement();
  root_->setWidget(rootWidget);
  root_->setOwner(&buildOwner_);
  root_->mount(nullptr, 0);
  // Mounting has just created the render view, so the pipeline can only take it now.
  pipeline_.setRootNode(root_->renderObject());
}

WidgetsBinding::~WidgetsBinding() {
  // The pipeline lets go of the render view before the element tree that holds it is destroyed.
  pipeline_.setRootNode(nullptr);
  root_->detachRenderObject();
  // Dispose states before anything they may reach goes away.
  root_->unmountTree();
  root_.reset();
  if (currentBinding == this) currentBinding = previous_;
}

WidgetsBinding* WidgetsBinding::instance() { return currentBinding; }

RenderView& WidgetsBinding::renderView() { return static_cast<RenderView&>(*root_->renderObject()); }

void WidgetsBinding::attachRootWidget(WidgetRef widget) {
  root_->update(RootWidget(renderView().configuration(), std::move(widget)));
  scheduleFrame();
}

void WidgetsBinding::setConfiguration(const RenderView::Configuration& configuration) {
  // The current child is carried over, as a resize would otherwise empty the window.
  auto& current = static_cast<const RootWidget&>(root_->widget());
  root_->update(RootWidget(configuration, current.child));
  scheduleFrame();
}

void WidgetsBinding::drawFrame() {
  // Building can invalidate layout and layout can invalidate paint, so each step has to finish
  // before the next.
  buildOwner_.buildScope();
  pipeline_.flushLayout();
  pipeline_.flushPaint();
}

}  // namespace ui
