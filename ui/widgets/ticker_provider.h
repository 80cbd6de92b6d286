#pragma once

#include <memory>

#include "ui/animation/ticker.h"
#include "ui/widgets/framework.h"

namespace ui {

// Turns the tickers below it on or off: off-screen parts (routes covered by
// an opaque one) keep their animations' time but get no frames. A disabled
// mode above cannot be enabled again below.
class TickerMode : public StatelessWidget {
 public:
  struct Args {
    Key key;
    bool enabled = true;
    WidgetRef child;
  };
  explicit TickerMode(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  // Whether tickers at `context` may tick; true without a TickerMode above.
  static bool of(BuildContext& context);
  WidgetRef build(BuildContext& context) const override;
  Args args;
};

// The tickers one state made, muted together.
class StateTickers {
 public:
  StateTickers();
  ~StateTickers();
  StateTickers(const StateTickers&) = delete;
  StateTickers& operator=(const StateTickers&) = delete;

  // Null without a widgets binding (controllers then jump to their ends).
  std::unique_ptr<Ticker> create(TickerCallback onTick);
  void setMuted(bool muted);

  struct Registry;  // shared with the tickers, which may outlive it

 private:
  std::shared_ptr<Registry> registry_;
};

// Makes a State a ticker provider for its animation controllers; their
// tickers mute while a TickerMode above disables them.
//
//   class RippleState : public TickerProviderStateMixin<State<Ripple>> {
//     AnimationController controller_{{.duration = 3s, .vsync = this}};
//   };
//
// A state that overrides didChangeDependencies() must call this one's.
template <class Base>
class TickerProviderStateMixin : public Base, public TickerProvider {
 public:
  std::unique_ptr<Ticker> createTicker(TickerCallback onTick) override { return tickers_.create(std::move(onTick)); }
  void didChangeDependencies() override {
    Base::didChangeDependencies();
    tickers_.setMuted(!TickerMode::of(this->context()));
  }

 private:
  StateTickers tickers_;
};

}  // namespace ui
