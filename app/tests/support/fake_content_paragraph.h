#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pdf/src/content/content_paragraph.h"
#include "pdf/src/content/content_text.h"

namespace folivra::testing {

// A text block's model that records the life events it is handed and lets
// the test script its text, flags and the end of its load.
class FakeContentParagraph : public ContentParagraph, public ui::ChangeNotifier {
 public:
  ui::Future<bool> init() override {
    calls.push_back("init");
    return load.future().then([this] {
      loaded = true;
      return true;
    });
  }
  ui::Future<void> onStartEdit() override { return record("onStartEdit"); }
  ui::Future<void> onEndEdit() override { return record("onEndEdit"); }
  ui::Future<void> startResize() override { return record("startResize"); }
  ui::Future<void> endResize() override { return record("endResize"); }
  ui::Future<void> handleReply(const nlohmann::json& data) override {
    replies.push_back(data);
    return record("handleReply");
  }
  std::u16string currentText() const override { return text; }
  bool disabled() const override { return isDisabled; }
  bool inited() const override { return loaded; }

  // The model changed: its listeners hear it.
  void change() { notifyListeners(); }

  std::vector<std::string> calls;
  std::vector<nlohmann::json> replies;
  ui::Completer<void> load;
  std::u16string text;
  bool isDisabled = false;
  bool loaded = false;

 private:
  ui::Future<void> record(const char* call) {
    calls.push_back(call);
    return ui::Future<void>::fromValue();
  }
};

// While it lives, every new text block gets a fake model; `last` is the newest.
class FakeContentParagraphs {
 public:
  FakeContentParagraphs() {
    ContentText::setParagraphFactoryForTesting([this](ParaOwner&) {
      auto made = std::make_unique<FakeContentParagraph>();
      last = made.get();
      return made;
    });
  }
  ~FakeContentParagraphs() { ContentText::setParagraphFactoryForTesting(nullptr); }

  FakeContentParagraph* last = nullptr;
};

}  // namespace folivra::testing
