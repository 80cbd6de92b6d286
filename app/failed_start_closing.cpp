/*
 * Listens on the window channel from initState to dispose and closes the channel when the host
 * sends "/Window.OnShouldClose"; the child is shown unchanged.
 */
#include "failed_start_closing.h"

#include "base/src/native_message.h"
#include "window.h"

namespace folivra {

namespace {

class FailedStartClosingState : public ui::State<FailedStartClosing> {
 public:
  void initState() override {
    listener_ = channel().addListener([this](const NativeMessagePtr& message) {
      if (message->name() == "/Window.OnShouldClose") ui::unawaited(channel().close(), "/Close");
    });
  }

  // The listener captures this state, so it has to be removed before the state is destroyed.
  void dispose() override { channel().removeListener(listener_); }

  ui::WidgetRef build(ui::BuildContext&) override { return widget().child; }

 private:
  WindowChannel& channel() { return widget().window->channel(); }

  ui::ListenerId listener_{};
};

}  // namespace

std::unique_ptr<ui::StateBase> FailedStartClosing::createState() const {
  return std::make_unique<FailedStartClosingState>();
}

}  // namespace folivra
