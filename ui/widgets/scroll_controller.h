#pragma once

#include <memory>
#include <vector>

#include "ui/foundation/change_notifier.h"
#include "ui/widgets/scroll_position.h"

namespace ui {

// Drives the scrollables it is given to and tells its listeners whenever the
// position of any of them moves. Usually one scrollable uses it at a time.
// It may go away before its scrollables do: they let go of it then.
class ScrollController : public ChangeNotifier {
 public:
  struct Args {
    double initialScrollOffset = 0;
  };
  ScrollController() : ScrollController(Args{}) {}
  explicit ScrollController(Args args) : initialScrollOffset_(args.initialScrollOffset) {}
  ~ScrollController() override;

  virtual double initialScrollOffset() const { return initialScrollOffset_; }
  bool hasClients() const { return !positions_.empty(); }
  const std::vector<ScrollPosition*>& positions() const { return positions_; }
  // The first attached position; null when none is attached.
  ScrollPosition* position() const { return positions_.empty() ? nullptr : positions_.front(); }
  // The offset of the first position; the initial offset while none is attached.
  double offset() const;

  // Moves every attached position.
  void jumpTo(double value);
  Future<void> animateTo(double value, Duration duration, Curve curve = Curves::linear);

  // For scrollables: makes the position they attach.
  virtual std::shared_ptr<ScrollPosition> createScrollPosition(ScrollPhysicsRef physics,
                                                               ScrollContext* context, Axis axis);
  void attach(ScrollPosition& position);
  virtual void detach(ScrollPosition& position);

 private:
  double initialScrollOffset_;
  std::vector<ScrollPosition*> positions_;
  std::vector<ListenerId> listeners_;
};

}  // namespace ui
