#pragma once

#include <cstdint>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "base/src/channel.h"
#include "base/src/undo_manager.h"
#include "pdf/src/para/para_owner.h"
#include "tests/support/fake_para_host.h"

namespace folivra::testing {

// The content text element, page, editor and viewport a paragraph talks
// through, over a real channel to a fake engine. It adds the element's kind
// to each message, keeps the block's rect, the flags the paragraph reads and
// the document's undo manager, and reads styles without fonts.
class FakeParaOwner : public ParaOwner {
 public:
  FakeParaOwner(Channel& channel, std::int64_t id, std::int64_t pageId, ui::Rect rect)
      : channel_(channel), id_(id), pageId_(pageId), rect_(rect) {}

  ui::Future<NativeMessagePtr> postElementMessage(nlohmann::json message) override {
    const std::string name = message.value("_name", "");
    if (auto dropped = drops_.find(name); dropped != drops_.end()) {
      drops_.erase(dropped);
      return ui::Future<NativeMessagePtr>::fromValue(NativeMessage::empty());
    }
    message["_activeType"] = "Text";
    return channel_.post(std::move(message), PostOptions{.handler = "CONTENT"});
  }
  std::int64_t elementId() const override { return id_; }
  std::int64_t enginePageId() const override { return pageId_; }
  ui::Rect elementRect() const override { return rect_; }
  void setElementRectWithoutMessage(const ui::Rect& rect) override { rect_ = rect; }
  bool insertedByUser() const override { return inserted; }
  bool elementDeleted() const override { return deleted; }
  bool elementSelected() const override { return selected; }
  ui::Future<void> deleteElementWithoutUndo() override {
    deleted = true;
    return ui::Future<void>::fromValue();
  }
  std::string describeElement() const override { return "[Para][" + std::to_string(id_) + "]"; }
  double zoom() const override { return zoom_; }
  UndoManager& undoManager() override { return undo; }
  ui::Future<StylePtr> loadStyle(std::int64_t index) override {
    if (index < 0) return ui::Future<StylePtr>::fromValue(nullptr);
    return FakeParaHost::readStyle(channel_, index);
  }

  void setRect(const ui::Rect& rect) { rect_ = rect; }
  void setZoom(double zoom) { zoom_ = zoom; }
  // The next request of that name is dropped.
  void dropNext(const std::string& name) { drops_.insert(name); }

  bool inserted = false;
  bool deleted = false;
  bool selected = false;
  UndoManager undo{[] { return true; }, [] {}, [] {}};

 private:
  Channel& channel_;
  std::int64_t id_;
  std::int64_t pageId_;
  ui::Rect rect_;
  double zoom_ = 1;
  std::multiset<std::string> drops_;
};

}  // namespace folivra::testing
