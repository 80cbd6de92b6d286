/*
 * Finds widget sizes by inserting a hidden entry into an overlay, letting a layout run and
 * removing the entry again. measure() takes a batch: MeasureWidget gives each element a key, and
 * after the frame the sizes are read through those keys. measureSize() takes one element:
 * GetSizeRenderBox reports from inside the layout, so the future completes before the frame ends
 * and the entry goes afterwards. Only this second path puts a MeasureMarker above the element, so
 * isMeasuring() does not detect measure().
 */
#include "controls/measure.h"

#include "base/src/logger.h"
#include "ui/rendering/proxy_box.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/binding.h"
#include "ui/widgets/overlay.h"

namespace folivra {

namespace {

using ui::Size;
using ui::WidgetRef;

// Marks the content of a measuring pass; it never changes, so it never
// rebuilds whoever asks for it.
class MeasureMarker : public ui::InheritedWidget {
 public:
  explicit MeasureMarker(WidgetRef child) : InheritedWidget({}, std::move(child)) {}
  bool updateShouldNotify(const InheritedWidget&) const override { return false; }
};

// Takes its child's size and reports it after each of its layouts.
class GetSizeRenderBox : public ui::RenderProxyBox {
 public:
  explicit GetSizeRenderBox(std::function<void(Size)> onSize) : onSize_(std::move(onSize)) {}
  void setOnSize(std::function<void(Size)> onSize) { onSize_ = std::move(onSize); }

 protected:
  void performLayout() override {
    // The base layout must come first: it sets the size that is reported.
    RenderProxyBox::performLayout();
    if (onSize_) onSize_(size());
  }

 private:
  std::function<void(Size)> onSize_;
};

class GetSizeWidget : public ui::SingleChildRenderObjectWidget {
 public:
  GetSizeWidget(std::function<void(Size)> onSize, WidgetRef child)
      : SingleChildRenderObjectWidget({}, std::move(child)), onSize(std::move(onSize)) {}
  std::unique_ptr<ui::RenderObject> createRenderObject(ui::BuildContext&) const override {
    return std::make_unique<GetSizeRenderBox>(onSize);
  }
  void updateRenderObject(ui::BuildContext&, ui::RenderObject& renderObject) const override {
    static_cast<GetSizeRenderBox&>(renderObject).setOnSize(onSize);
  }
  std::function<void(Size)> onSize;
};

// Lays out every element offstage, one under another, and reports their
// sizes after the first frame.
class MeasureWidget : public ui::StatefulWidget {
 public:
  MeasureWidget(ui::Widgets elements, std::function<void(std::vector<Size>)> onMeasured)
      : elements(std::move(elements)), onMeasured(std::move(onMeasured)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  ui::Widgets elements;
  std::function<void(std::vector<Size>)> onMeasured;
};

class MeasureWidgetState : public ui::State<MeasureWidget> {
 public:
  void initState() override {
    keys_.resize(widget().elements.size());
    if (auto* binding = ui::WidgetsBinding::instance()) {
      // Sizes exist only after layout, so the reading waits for the end of the frame. The weak
      // reference covers an entry removed before then.
      binding->addPostFrameCallback([weak = weak_from_this()](ui::Duration) {
        if (auto self = weak.lock(); self && self->mounted()) static_cast<MeasureWidgetState&>(*self).afterFirstLayout();
      });
    }
  }

  WidgetRef build(ui::BuildContext&) override {
    ui::Widgets rows;
    for (size_t i = 0; i < keys_.size(); ++i) {
      // Center loosens the width it is given, so the keyed box takes the element's own size rather
      // than the overlay's width.
      rows.push_back(ui::Offstage({.child = ui::Center({
                                       .child = ui::SizedBox({.key = keys_[i], .child = widget().elements[i]}),
                                   })}));
    }
    // Stretched to the overlay's size inside it: each element may be as
    // wide as the overlay and as high as it likes.
    return ui::SizedBox({.width = 0, .height = 0, .child = ui::Column({.children = std::move(rows)})});
  }

 private:
  void afterFirstLayout() {
    std::vector<Size> sizes;
    for (const ui::GlobalKey& key : keys_) {
      ui::BuildContext* context = key.currentContext();
      // An element without a context still adds a zero size, so result i belongs to element i.
      sizes.push_back(context ? context->size() : Size{});
    }
    widget().onMeasured(std::move(sizes));
  }

  std::vector<ui::GlobalKey> keys_;
};

std::unique_ptr<ui::StateBase> MeasureWidget::createState() const { return std::make_unique<MeasureWidgetState>(); }

}  // namespace

ui::Future<std::vector<Size>> UILayoutManager::measure(const ui::BuildContext& context, ui::Widgets elements) {
  ui::OverlayState* overlay = ui::Overlay::of(context);
  // The result has one size per element even here: three elements without an overlay give three
  // zero sizes. An empty list gives an empty result and inserts nothing.
  if (!overlay || elements.empty()) {
    if (!overlay) Logger::warn("measure: no overlay above the context", "UILayoutManager");
    return ui::Future<std::vector<Size>>::fromValue(std::vector<Size>(elements.size()));
  }
  ui::Completer<std::vector<Size>> done;
  // The callback needs the entry, which is created only later from a widget that holds the
  // callback, so an empty holder is captured now and filled before the insert. Its pointer is weak
  // because a shared one would close a cycle: entry, builder, widget, callback, entry.
  auto entry = std::make_shared<std::weak_ptr<ui::OverlayEntry>>();
  auto onMeasured = [done, entry](std::vector<Size> sizes) mutable {
    if (auto shown = entry->lock()) shown->remove();
    if (!done.isCompleted()) done.complete(std::move(sizes));
  };
  auto measuring = std::make_shared<const MeasureWidget>(std::move(elements), std::move(onMeasured));
  auto created = ui::OverlayEntry::create({
      .builder = [measuring](ui::BuildContext&) -> WidgetRef {
        return ui::IgnorePointer({.child = WidgetRef(measuring)});
      },
      .maintainState = true,
  });
  *entry = created;
  overlay->insert(created);
  return done.future();
}

ui::Future<Size> measureSize(ui::OverlayState& overlay, WidgetRef element) {
  ui::Completer<Size> done;
  auto entry = std::make_shared<std::weak_ptr<ui::OverlayEntry>>();
  auto onSize = [done, entry](Size size) mutable {
    // A further layout reports again; only the first size counts, and the removal is scheduled
    // once.
    if (done.isCompleted()) return;
    done.complete(size);
    // Not in the middle of the overlay's layout: once the frame is done.
    if (auto* binding = ui::WidgetsBinding::instance()) {
      binding->addPostFrameCallback([entry](ui::Duration) {
        if (auto shown = entry->lock()) shown->remove();
      });
    }
  };
  // Only left and top are set, so the element gets no limit on its width or height. GetSizeWidget
  // sits inside Offstage and so sees the size of the element itself.
  auto content = std::make_shared<const ui::Positioned>(ui::Positioned::Args{
      .left = 0,
      .top = -1000,
      .child = ui::IgnorePointer({.child = ui::Offstage({
                                      .child = MeasureMarker(GetSizeWidget(std::move(onSize), std::move(element))),
                                  })}),
  });
  auto created = ui::OverlayEntry::create({
      .builder = [content](ui::BuildContext&) { return WidgetRef(content); },
      .maintainState = true,
  });
  *entry = created;
  overlay.insert(created);
  return done.future();
}

// The marker is looked for from the context upwards, so the answer holds at any depth below it.
bool isMeasuring(ui::BuildContext& context) {
  return context.dependOnInheritedWidgetOfExactType<MeasureMarker>() != nullptr;
}

}  // namespace folivra
