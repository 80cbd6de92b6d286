#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "ui/rendering/grid_viewport.h"
#include "ui/rendering/list_viewport.h"
#include "ui/widgets/render_object_widget.h"

namespace ui {

using IndexedWidgetBuilder = std::function<WidgetRef(BuildContext&, int index)>;

// What lazy viewports have in common: the offset they show, how many
// children there are, how to build one, and how far beyond the visible area
// to build ahead.
class LazyViewportWidget : public RenderObjectWidget {
 public:
  struct Common {
    Axis axis = Axis::vertical;
    std::shared_ptr<ViewportOffset> offset;
    int itemCount = 0;
    IndexedWidgetBuilder itemBuilder;
    // Null means RenderLazyViewport::kDefaultCacheExtent.
    std::optional<double> cacheExtent;
    // Where the content's origin shows (see RenderLazyViewport::anchor).
    double anchor = 0;
    // Children from the far edge (see RenderLazyViewport::reverse).
    bool reverse = false;
    // Called after each layout with the first and last built index (-1, -1
    // when none); it must not change the tree.
    std::function<void(int first, int last)> onDidFinishLayout;
    // Each child paints into a layer of its own, so scrolling only moves
    // layers.
    bool addRepaintBoundaries = true;
  };
  LazyViewportWidget(Key key, Common common)
      : RenderObjectWidget(std::move(key)), common(std::move(common)) {}
  std::unique_ptr<Element> createElement() const override;
  Common common;

 protected:
  void updateCommon(RenderLazyViewport& viewport) const;
};

// Builds a lazy viewport's children when its layout asks and drops them when
// it lets them go. Child i sits in slot i.
class LazyViewportElement : public RenderObjectElement, public LazyChildManager {
 public:
  void mount(Element* parent, int slot) override;
  void update(const WidgetRef& newWidget) override;
  void unmount() override;
  void visitChildren(const std::function<void(Element&)>& visitor) const override;

  int childCount() const override;
  void createChild(int index) override;
  void removeChild(int index) override;
  bool shouldKeepAlive(int index) const override { return keptAlive_.contains(index); }
  void didFinishLayout(int firstIndex, int lastIndex) override;
  // A child below asks to be kept (or no longer) while off screen.
  void setKeepAlive(int index, bool keepAlive);

  void insertRenderObjectChild(RenderObject& child, int slot) override;
  void moveRenderObjectChild(RenderObject&, int, int) override {}
  void removeRenderObjectChild(RenderObject& child, int slot) override;

 protected:
  void performRebuild() override;

 private:
  const LazyViewportWidget& lazyWidget() const { return static_cast<const LazyViewportWidget&>(widget()); }
  RenderLazyViewport& viewport() const { return static_cast<RenderLazyViewport&>(*renderObject()); }
  WidgetRef buildItem(int index);
  // Brings the built children in line with the current widget.
  void rebuildChildren();
  void inBuildScope(const std::function<void()>& work);

  std::map<int, std::unique_ptr<Element>> children_;
  std::set<int> keptAlive_;
};

// A lazy list (see RenderListViewport); children are `itemExtent` long when
// it is given, else as long as they like. Row `centerIndex` starts at the
// content's origin.
class ListViewport : public LazyViewportWidget {
 public:
  struct Args {
    Key key;
    Common common;
    std::optional<double> itemExtent;
    int centerIndex = 0;
  };
  explicit ListViewport(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
  std::optional<double> itemExtent;
  int centerIndex;
};

class GridViewport : public LazyViewportWidget {
 public:
  struct Args {
    Key key;
    Common common;
    GridLayout layout;
    // Unset: the ambient Directionality.
    std::optional<TextDirection> textDirection;
  };
  explicit GridViewport(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
  GridLayout layout;
  std::optional<TextDirection> textDirection;
};

// Keeps the child of a lazy list or grid that it is in built while the
// child is scrolled out of view, so its state survives; toggled per child.
class KeepAlive : public ProxyWidget {
 public:
  struct Args {
    Key key;
    bool keepAlive = true;
    WidgetRef child;
  };
  explicit KeepAlive(Args args)
      : ProxyWidget(std::move(args.key), std::move(args.child)), keepAlive(args.keepAlive) {}
  std::unique_ptr<Element> createElement() const override;
  bool keepAlive;
};

}  // namespace ui
