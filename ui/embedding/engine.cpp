/*
 * Wires one native window to a widget tree and to an application loaded from a shared library.
 * Impl owns the parts: the view reports size changes to the binding, the binding's frames ask the
 * view to repaint, and the view then fetches the current frame. The application reaches the same
 * parts through an EngineContext. A host calls create(), then runApplication(), and may call
 * detachApplication() before destroying the engine. Destruction order matters, since widgets and
 * callbacks may hold code that lives in the library.
 */
#include "ui/embedding/engine.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>

#include "ui/embedding/application_library.h"
#include "ui/embedding/engine_view.h"
#include "ui/rendering/render_object.h"
#include "ui/services/qt_input_method.h"

namespace ui {

namespace {

Qt::CursorShape qtCursorOf(MouseCursor cursor) {
  switch (cursor) {
    case MouseCursor::click: return Qt::PointingHandCursor;
    case MouseCursor::text:
    case MouseCursor::verticalText: return Qt::IBeamCursor;
    case MouseCursor::forbidden: return Qt::ForbiddenCursor;
    case MouseCursor::wait: return Qt::WaitCursor;
    case MouseCursor::progress: return Qt::BusyCursor;
    case MouseCursor::help: return Qt::WhatsThisCursor;
    case MouseCursor::precise: return Qt::CrossCursor;
    case MouseCursor::move: return Qt::SizeAllCursor;
    case MouseCursor::grab: return Qt::OpenHandCursor;
    case MouseCursor::grabbing: return Qt::ClosedHandCursor;
    case MouseCursor::none: return Qt::BlankCursor;
    case MouseCursor::resizeLeftRight:
    case MouseCursor::resizeColumn: return Qt::SizeHorCursor;
    case MouseCursor::resizeUpDown:
    case MouseCursor::resizeRow: return Qt::SizeVerCursor;
    // Qt's F diagonal runs like a backslash, its B diagonal like a slash.
    case MouseCursor::resizeUpLeftDownRight: return Qt::SizeFDiagCursor;
    case MouseCursor::resizeUpRightDownLeft: return Qt::SizeBDiagCursor;
    case MouseCursor::copy: return Qt::DragCopyCursor;
    case MouseCursor::alias: return Qt::DragLinkCursor;
    default: return Qt::ArrowCursor;
  }
}

// Marks both layout and paint on every object, so one whose size comes out the same is still
// painted again.
void markTreeDirty(RenderObject& object) {
  object.markNeedsLayout();
  object.markNeedsPaint();
  object.visitChildren(markTreeDirty);
}

}  // namespace

// Members are built in the order declared and destroyed in reverse, so context, which refers to
// the others, comes last, and cursor follows the view its callback sets the shape on.
struct Engine::Impl {
  explicit Impl(Project p)
      : project(std::move(p)),
        binding(RenderView::Configuration{Size{double(project.width), double(project.height)}, 1}),
        view(EngineView::Hooks{
            .currentFrame = [this] { return binding.renderView().currentFrame(); },
            .metricsChanged = [this] { updateMetrics(); },
            .input = &inputTargets,
        }),
        cursor([this](MouseCursor shape) { view.setCursor(QCursor(qtCursorOf(shape))); },
               [this] { return binding.gestureBinding().mouseTracker().currentCursor(); }),
        context{.assetsFolder = project.assetsFolder,
                .arguments = project.arguments,
                .messenger = messengers.application(),
                .textures = textures,
                .binding = binding,
                .input = input,
                .cursor = cursor,
                .platform = platform} {
    view.resize(project.width, project.height);
    // Each frame the tree painted is shown at the window's next paint.
    binding.scheduler().addPersistentFrameCallback([this](Duration) { view.update(); });
    binding.gestureBinding().mouseTracker().setCursorSink([this](MouseCursor c) { cursor.setToolkitCursor(c); });
    // The binding began with the project's size and a ratio of 1; now that the window exists, its
    // real size and ratio replace them.
    updateMetrics();
    TextInput::setPlatform(&textInput);
  }
  // Runs before the members are destroyed, so TextInput lets go of textInput while it still
  // exists.
  ~Impl() { TextInput::setPlatform(nullptr); }

  void updateMetrics() {
    binding.setConfiguration({Size{double(view.width()), double(view.height())}, view.devicePixelRatio()});
  }

  // First, so it is unloaded last: the rest may hold the application's code
  // (widgets, handlers, texture callbacks).
  std::unique_ptr<ApplicationLibrary> application;
  Project project;
  MessengerPair messengers;
  TextureRegistrar textures;
  PlatformInputHandlers input;
  PlatformSettings platform;
  // Declared after what its widgets use, so the tree goes first.
  WidgetsBinding binding;
  QtTextInputPlatform textInput;
  QtInputTargets inputTargets{binding, textInput, input};
  EngineView view;
  WindowCursor cursor;
  EngineContext context;
};

std::unique_ptr<Engine> Engine::create(Project project, std::string* error) {
  // The cast gives null both without an application and with a plain QCoreApplication, which
  // cannot show windows.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (error) *error = "no window system: the program has no QGuiApplication";
    return nullptr;
  }
  // The view and runApplication() call EventLoop::current(), so a loop must exist before either is
  // used.
  if (!EventLoop::currentOrNull()) {
    if (error) *error = "no event loop";
    return nullptr;
  }
  return std::unique_ptr<Engine>(new Engine(std::make_unique<Impl>(std::move(project))));
}

Engine::Engine(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Engine::~Engine() {
  // The application's widgets go before the library that holds their code.
  impl_->binding.attachRootWidget(nullptr);
  // Drawn at once, because impl_ is destroyed right after this body and no later frame can come.
  impl_->binding.drawFrame();
}

bool Engine::runApplication(std::string* error) {
  auto fail = [&](std::string reason) {
    if (error) *error = std::move(reason);
    return false;
  };
  if (impl_->application) return fail("the application already runs");
  impl_->application = std::make_unique<ApplicationLibrary>(impl_->project.applicationLibrary);
  if (!impl_->application->isLoaded()) return fail(impl_->application->errorString());
  const int result = impl_->application->run(&impl_->context);
  // Runs the queued microtasks before the result is looked at, so on failure too. The library
  // stays loaded even then, since the binding may already hold its code.
  EventLoop::current().runMicrotasks();
  if (result != 0) return fail("the application's entry failed with " + std::to_string(result));
  return true;
}

void Engine::detachApplication() {
  impl_->binding.attachRootWidget(nullptr);
  impl_->messengers.end();
}

QWindow* Engine::window() { return &impl_->view; }
BinaryMessenger& Engine::messenger() { return impl_->messengers.host(); }
TextureRegistrar& Engine::textureRegistrar() { return impl_->textures; }
WindowCursor& Engine::cursor() { return impl_->cursor; }
WidgetsBinding& Engine::binding() { return impl_->binding; }
EngineContext& Engine::context() { return impl_->context; }
PlatformSettings& Engine::platformSettings() { return impl_->platform; }

// Reads the configuration last given to the render view, not the window, so the numbers match what
// the tree is laid out for.
WindowMetrics Engine::metrics() const {
  const auto& configuration = impl_->binding.renderView().configuration();
  return {configuration.size.width, configuration.size.height, configuration.devicePixelRatio};
}

void Engine::reloadSystemFonts() { markTreeDirty(impl_->binding.renderView()); }

Image Engine::renderImage(Color background) { return impl_->binding.renderView().toImage(background); }

}  // namespace ui
