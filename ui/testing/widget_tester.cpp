#include "ui/testing/widget_tester.h"

#include <sstream>
#include <stdexcept>

#include "ui/widgets/text.h"

namespace ui {

namespace find {

Finder byKey(const Key& key) {
  return Finder("key", [key](const Element& e) { return e.widget().key == key; });
}

Finder text(const std::string& text) {
  return Finder("text \"" + text + "\"", [text](const Element& e) {
    if (auto* t = dynamic_cast<const Text*>(&e.widget())) return (t->span ? t->span->toPlainText() : t->data) == text;
    if (auto* r = dynamic_cast<const RichText*>(&e.widget())) {
      // A Text shows through a RichText below it; count the Text only.
      auto* parentText = e.parent() ? dynamic_cast<const Text*>(&e.parent()->widget()) : nullptr;
      return !parentText && r->args.text.toPlainText() == text;
    }
    return false;
  });
}

Finder byWidgetPredicate(std::function<bool(const Widget&)> predicate, std::string description) {
  return Finder(std::move(description), [predicate = std::move(predicate)](const Element& e) { return predicate(e.widget()); });
}

Finder byElementPredicate(std::function<bool(const Element&)> predicate, std::string description) {
  return Finder(std::move(description), std::move(predicate));
}

}  // namespace find

WidgetTester::WidgetTester(Size surfaceSize, double devicePixelRatio)
    : binding_(std::make_unique<WidgetsBinding>(RenderView::Configuration{surfaceSize, devicePixelRatio})) {
  // Frames run only when the test pumps them.
  binding_->scheduler().setFrameRequester(nullptr);
}

WidgetTester::~WidgetTester() {
  binding_.reset();
  loop_.runUntilIdle();
}

void WidgetTester::pumpWidget(WidgetRef widget, Duration duration) {
  binding_->attachRootWidget(std::move(widget));
  pump(duration);
}

void WidgetTester::pump(Duration duration) {
  if (duration > Duration::zero()) loop_.advance(duration);
  else loop_.runUntilIdle();
  binding_->handleFrame(loop_.now());
  loop_.runUntilIdle();
}

int WidgetTester::pumpAndSettle(Duration step, int maxFrames) {
  int frames = 0;
  do {
    pump(step);
    ++frames;
  } while (binding_->scheduler().hasScheduledFrame() && frames < maxFrames);
  return frames;
}

void WidgetTester::setSurfaceSize(Size size) {
  RenderView::Configuration configuration = binding_->renderView().configuration();
  configuration.size = size;
  binding_->setConfiguration(configuration);
}

std::vector<Element*> WidgetTester::elements(const Finder& finder) const {
  std::vector<Element*> found;
  std::function<void(Element&)> visit = [&](Element& e) {
    if (finder.matches(e)) found.push_back(&e);
    e.visitChildren(visit);
  };
  binding_->rootElement().visitChildren(visit);
  return found;
}

Element& WidgetTester::element(const Finder& finder) const {
  auto found = elements(finder);
  if (found.size() != 1) {
    throw std::runtime_error("expected one widget with " + finder.description() + ", found " +
                             std::to_string(found.size()));
  }
  return *found.front();
}

RenderBox& WidgetTester::renderBox(const Finder& finder) const {
  auto* box = dynamic_cast<RenderBox*>(element(finder).findRenderObject());
  if (!box) throw std::runtime_error("no render box for " + finder.description());
  return *box;
}

Rect WidgetTester::getRect(const Finder& finder) const {
  return renderBox(finder).boundsInAncestor();
}

HitTestResult WidgetTester::hitTestAt(Offset position) { return binding_->renderView().hitTestAt(position); }

Image WidgetTester::renderImage(Color background) { return binding_->renderView().toImage(background); }

bool WidgetTester::saveImage(const std::string& path, Color background) { return renderImage(background).savePng(path); }

std::string WidgetTester::renderTreeDump() {
  std::ostringstream out;
  std::function<void(RenderObject&, int)> dump = [&](RenderObject& node, int indent) {
    out << std::string(size_t(indent) * 2, ' ') << node.debugName();
    if (auto* box = dynamic_cast<RenderBox*>(&node)) {
      Offset offset = box->parentData() ? box->parentDataAs<BoxParentData>().offset : Offset{};
      out << " size=" << box->size().width << "x" << box->size().height << " offset=" << offset.dx << ","
          << offset.dy;
    }
    out << "\n";
    node.visitChildren([&](RenderObject& child) { dump(child, indent + 1); });
  };
  dump(binding_->renderView(), 0);
  return out.str();
}

}  // namespace ui
