#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pdf/src/bucket.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/element.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_elements.h"

namespace folivra::testing {

// How many logged lines hold `text`.
inline int countLogged(const LogCapture& log, std::string_view text) {
  int count = 0;
  for (const std::string& line : log.lines()) count += line.find(text) != std::string::npos;
  return count;
}

// A loaded three-page document on a fake engine that keeps element records.
class ElementFixture : public EditorFixture {
 protected:
  ElementFixture() {
    engine.serveElementStores();
    loadedEditor({1, 2, 3});
    engine.clearReceived();
  }

  PDFPage& page(std::size_t index = 0) { return *editor->document().pages().at(index); }

  // A new element inserted into `store` (and given its id by the engine).
  std::shared_ptr<TestElement> inserted(BucketBase& store, const ElementTypePtr& kind, const ui::Rect& rect) {
    auto element = makeTestElement(store, kind, rect);
    ui::unawaited(store.insert(element));
    loop.runUntilIdle();
    return element;
  }

  // What the application sent the engine since the last call, once it arrived.
  std::vector<nlohmann::json> takeSent() {
    loop.runUntilIdle();
    std::vector<nlohmann::json> messages = engine.received();
    engine.clearReceived();
    return messages;
  }
  std::vector<std::string> takeSentNames() {
    std::vector<std::string> names;
    for (const nlohmann::json& message : takeSent()) names.push_back(message.value("_name", ""));
    return names;
  }
};

}  // namespace folivra::testing
