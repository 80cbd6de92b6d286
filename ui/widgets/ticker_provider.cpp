/*
 * Lets a subtree's animations be muted. TickerMode combines its flag with the mode above and
 * publishes the result through an inherited widget, which of() reads. StateTickers applies a mute
 * to the tickers it created through a shared registry.
 */
#include "ui/widgets/ticker_provider.h"

#include <set>

#include "ui/widgets/binding.h"

namespace ui {

namespace {

// The mode in force: this one and every one above it enabled.
class EffectiveTickerMode : public InheritedWidget {
 public:
  EffectiveTickerMode(bool enabled, WidgetRef child) : InheritedWidget({}, std::move(child)), enabled(enabled) {}
  bool updateShouldNotify(const InheritedWidget& oldWidget) const override {
    return static_cast<const EffectiveTickerMode&>(oldWidget).enabled != enabled;
  }
  bool enabled;
};

}  // namespace

bool TickerMode::of(BuildContext& context) {
  const EffectiveTickerMode* mode = context.dependOnInheritedWidgetOfExactType<EffectiveTickerMode>();
  return !mode || mode->enabled;
}

WidgetRef TickerMode::build(BuildContext& context) const {
  // `context` lies above the widget returned here, so of() sees the outer mode: outer off and
  // inner on gives off.
  return EffectiveTickerMode(args.enabled && of(context), args.child);
}

struct StateTickers::Registry {
  // Non-owning pointers; create() hands ownership to the caller, and a ticker erases itself on
  // destruction.
  std::set<Ticker*> tickers;
  bool muted = false;
};

namespace {

// Leaves its registry when destroyed, whichever goes first.
class StateTicker : public Ticker {
 public:
  StateTicker(FrameScheduler& scheduler, TickerCallback onTick, std::weak_ptr<StateTickers::Registry> registry)
      : Ticker(scheduler, std::move(onTick)), registry_(std::move(registry)) {}
  ~StateTicker() override {
    // The weak pointer fails to lock once the StateTickers is gone, and there is nothing left to
    // leave.
    if (auto registry = registry_.lock()) registry->tickers.erase(this);
  }

 private:
  std::weak_ptr<StateTickers::Registry> registry_;
};

}  // namespace

StateTickers::StateTickers() : registry_(std::make_shared<Registry>()) {}
StateTickers::~StateTickers() = default;

std::unique_ptr<Ticker> StateTickers::create(TickerCallback onTick) {
  WidgetsBinding* binding = WidgetsBinding::instance();
  if (!binding) return nullptr;
  auto ticker = std::make_unique<StateTicker>(binding->scheduler(), std::move(onTick), registry_);
  // A ticker created while muted starts muted, without waiting for the next setMuted().
  ticker->setMuted(registry_->muted);
  registry_->tickers.insert(ticker.get());
  return ticker;
}

void StateTickers::setMuted(bool muted) {
  registry_->muted = muted;
  for (Ticker* ticker : registry_->tickers) ticker->setMuted(muted);
}

}  // namespace ui
