#include "positioned_list/post_mount_callback.h"

namespace folivra {

namespace {
class PostMountCallbackElement : public ui::ProxyElement {
 public:
  void mount(ui::Element* parent, int slot) override {
    ui::ProxyElement::mount(parent, slot);
    // A copy: the callback may replace the widget that holds it.
    auto callback = static_cast<const PostMountCallback&>(widget()).callback;
    if (callback) callback();
  }
};
}  // namespace

std::unique_ptr<ui::Element> PostMountCallback::createElement() const {
  return std::make_unique<PostMountCallbackElement>();
}

}  // namespace folivra
