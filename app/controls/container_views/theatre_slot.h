#pragma once

#include <optional>

#include "controls/theatre_types.h"
#include "ui/painting/geometry.h"
#include "ui/widgets/framework.h"

namespace folivra {

class TheatreSlotState;

// The theatre's register of its mounted rows, by their records' keys.
class TheatreSlotRegistry {
 public:
  virtual ~TheatreSlotRegistry() = default;
  virtual void registerSlot(TheatreSlotState& slot) = 0;
  virtual void unregisterSlot(TheatreSlotState& slot) = 0;
};

// The keyed wrapper of one row or cell of a theatre. It registers itself
// with its theatre while mounted, and lays a translucent hit-test marker
// over the row that carries its state, so a hit test finds the row under a
// point (see findTheatreSlotAt).
class TheatreSlot : public ui::StatefulWidget {
 public:
  struct Args {
    TheatreSlotRegistry* theatre = nullptr;
    TheatreItemKey itemKey = 0;
    ui::WidgetRef child;
  };
  explicit TheatreSlot(Args args);
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;
};

class TheatreSlotState : public ui::State<TheatreSlot> {
 public:
  void initState() override;
  void didUpdateWidget(const TheatreSlot& oldWidget) override;
  void dispose() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

  TheatreSlotRegistry* theatre() const { return theatre_; }
  TheatreItemKey itemKey() const { return key_; }
  // The row's laid-out box in window coordinates; none before its layout.
  std::optional<ui::Rect> globalRect() const;

 private:
  TheatreSlotRegistry* theatre_ = nullptr;
  TheatreItemKey key_ = 0;
};

// The slot of `theatre` under a window position: the first marker on the
// hit path of the current binding's window; null when none.
TheatreSlotState* findTheatreSlotAt(const TheatreSlotRegistry& theatre, ui::Offset globalPosition);

// A render box's laid-out box in window coordinates; none before layout.
std::optional<ui::Rect> globalRectOf(const ui::RenderObject* renderObject);

}  // namespace folivra
