#pragma once

#include <functional>
#include <utility>

#include "ui/foundation/future.h"

namespace folivra {

// Edits a panel or dialog holds until it goes, which a save or a closing
// tab must see first: while open, the holder lends the way to send them,
// and, where a command must know whether there is anything to send, the way
// to tell. The holder is named so that one taking its leave late does not
// take back what a newer one lent.
class HeldEdits {
 public:
  void lend(const void* holder, std::function<ui::Future<void>()> send,
            std::function<bool()> pending = nullptr) {
    holder_ = holder;
    send_ = std::move(send);
    pending_ = std::move(pending);
  }
  void takeBack(const void* holder) {
    if (holder_ != holder) return;
    holder_ = nullptr;
    send_ = nullptr;
    pending_ = nullptr;
  }
  // Sends what the holder has not sent yet; done at once with no holder.
  ui::Future<void> send() const { return send_ ? send_() : ui::Future<void>::fromValue(); }
  // Whether the holder has something that send() would change; false with
  // no holder, or one that did not lend the way to tell.
  bool pending() const { return pending_ && pending_(); }

 private:
  const void* holder_ = nullptr;
  std::function<ui::Future<void>()> send_;
  std::function<bool()> pending_;
};

}  // namespace folivra
