#pragma once

#include <functional>
#include <optional>

#include "ui/widgets/lazy_viewport_widget.h"
#include "ui/widgets/scrollable.h"

// Scrolling views: a scrollable with a viewport inside.
//   ListView({.itemCount = 10000, .itemExtent = 24,
//             .itemBuilder = [](BuildContext&, int i) { return Text(std::to_string(i)); }})

namespace ui {

// A lazily built list along `scrollDirection`: rows are built as they come
// within `cacheExtent` of the visible area. Either `itemCount` and
// `itemBuilder`, or `children` for a short fixed list. A list may open at
// any row: row `centerIndex` shows at `anchor` (0 the leading edge, 1 the
// trailing one) at scroll offset 0, and the rows before it at negative
// offsets; it still never scrolls past its first or last row.
class ListView : public StatelessWidget {
 public:
  struct Args {
    Key key;
    Axis scrollDirection = Axis::vertical;
    ScrollController* controller = nullptr;
    ScrollPhysicsRef physics;
    std::optional<double> itemExtent;
    std::optional<double> cacheExtent;
    int itemCount = 0;
    IndexedWidgetBuilder itemBuilder;
    Widgets children;
    std::function<void(int first, int last)> onDidFinishLayout;
    int centerIndex = 0;
    double anchor = 0;
    // Rows from the far edge: right to left across, bottom to top down.
    bool reverse = false;
  };
  explicit ListView(Args args);
  WidgetRef build(BuildContext& context) const override;
  Args args;
};

// A lazily built grid scrolling along `scrollDirection`. Columns: as many as
// keep each no wider than `maxCrossAxisExtent`, or `crossAxisCount`; rows
// `mainAxisExtent` high, else as high as the cell width over the aspect ratio.
// A vertical grid fills each row from the ambient text direction's start.
class GridView : public StatelessWidget {
 public:
  struct Args {
    Key key;
    Axis scrollDirection = Axis::vertical;
    ScrollController* controller = nullptr;
    ScrollPhysicsRef physics;
    std::optional<double> cacheExtent;
    double maxCrossAxisExtent = 0;
    std::optional<int> crossAxisCount;
    double mainAxisSpacing = 0;
    double crossAxisSpacing = 0;
    double childAspectRatio = 1;
    std::optional<double> mainAxisExtent;
    int itemCount = 0;
    IndexedWidgetBuilder itemBuilder;
    Widgets children;
    std::function<void(int first, int last)> onDidFinishLayout;
    // Unset: the ambient Directionality.
    std::optional<TextDirection> textDirection;
  };
  explicit GridView(Args args);
  WidgetRef build(BuildContext& context) const override;
  Args args;
};

// One child, as long as it likes, scrolled as a whole.
class SingleChildScrollView : public StatelessWidget {
 public:
  struct Args {
    Key key;
    Axis scrollDirection = Axis::vertical;
    ScrollController* controller = nullptr;
    ScrollPhysicsRef physics;
    WidgetRef child;
  };
  explicit SingleChildScrollView(Args args);
  WidgetRef build(BuildContext& context) const override;
  Args args;
};

// The viewport of a SingleChildScrollView, for scrollables built by hand.
class SingleChildViewport : public SingleChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    Axis axis = Axis::vertical;
    std::shared_ptr<ViewportOffset> offset;
    WidgetRef child;
  };
  explicit SingleChildViewport(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
  Axis axis;
  std::shared_ptr<ViewportOffset> offset;
};

}  // namespace ui
