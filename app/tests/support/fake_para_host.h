#pragma once

#include <cstdint>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "base/src/channel.h"
#include "pdf/src/para/para_host.h"

namespace folivra::testing {

// The paragraph a backend talks through, over a real channel to a fake
// engine: it adds the block's "id", "pageId" and content type to each
// message, keeps the block's rect and the view's zoom, and reads styles
// without fonts. A dropped request answers the empty message, as a closed
// connection does.
class FakeParaHost : public ParaHost {
 public:
  FakeParaHost(Channel& channel, std::int64_t id, std::int64_t pageId, ui::Rect rect)
      : channel_(channel), id_(id), pageId_(pageId), rect_(rect) {}

  ui::Future<NativeMessagePtr> postMessage(nlohmann::json message) override {
    const std::string name = message.value("_name", "");
    if (auto dropped = drops_.find(name); dropped != drops_.end()) {
      drops_.erase(dropped);
      return ui::Future<NativeMessagePtr>::fromValue(NativeMessage::empty());
    }
    message["id"] = id_;
    message["pageId"] = pageId_;
    message["_activeType"] = "Text";
    return channel_.post(std::move(message), PostOptions{.handler = "CONTENT"});
  }
  ui::Rect rect() const override { return rect_; }
  void setRectWithoutMessage(const ui::Rect& rect) override {
    rect_ = rect;
    ++rectSets;
  }
  double zoom() const override { return zoom_; }
  ui::Future<StylePtr> loadStyle(std::int64_t index) override { return readStyle(channel_, index); }

  void setZoom(double zoom) { zoom_ = zoom; }
  void setRect(const ui::Rect& rect) { rect_ = rect; }
  // The next request of that name is dropped.
  void dropNext(const std::string& name) { drops_.insert(name); }

  int rectSets = 0;

  // The style table's entry, read over the channel without fonts.
  static ui::Future<StylePtr> readStyle(Channel& channel, std::int64_t index) {
    nlohmann::json request = {{"_name", "/Style.Load"}, {"styleIndex", index}};
    PostOptions options{.handler = "STYLE"};
    NativeMessagePtr reply = co_await channel.post(std::move(request), std::move(options));
    const nlohmann::json& style = (*reply)["style"];
    if (!readsAsSuccess(*reply) || !style.is_object()) co_return nullptr;
    co_return std::make_shared<const PDFTextStyle>(nullptr, style.value("fontSize", 0.0),
                                                   ui::Color(style.value("fillColor", std::uint32_t{0})));
  }

 private:

  Channel& channel_;
  std::int64_t id_;
  std::int64_t pageId_;
  ui::Rect rect_;
  double zoom_ = 1;
  std::multiset<std::string> drops_;
};

}  // namespace folivra::testing
