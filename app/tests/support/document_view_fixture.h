#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/viewport_fixture.h"
#include "ui/testing/widget_tester.h"

namespace folivra::testing {

// A real viewport on the fake engine, shown by a test in `tester`. Once the
// tester is up its loop is the current one: the engine's and the host's
// messages travel on it, so both loops run.
class DocumentViewFixture : public ViewportFixture {
 protected:
  void runLoops() {
    loop.runUntilIdle();
    if (tester) tester->loop().runUntilIdle();
  }
  void deliver(const nlohmann::json& event) {
    engine.send(event);
    runLoops();
  }
  void clearSent() {
    runLoops();
    engine.clearReceived();
  }
  std::vector<nlohmann::json> sentNamed(std::string_view name) {
    runLoops();
    return engine.receivedNamed(name);
  }

  std::unique_ptr<ui::WidgetTester> tester;
};

}  // namespace folivra::testing
