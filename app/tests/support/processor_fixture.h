#pragma once

#include <exception>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "pdf/src/processor.h"
#include "tests/support/fake_engine.h"

namespace folivra::testing {

// A fixture whose window has started, with the shared processor open on
// connection 9 and the fake engine behind it; editor connections stay 7.
template <class Base>
class WithProcessor : public Base {
 protected:
  static constexpr int kProcessorConnection = 9;

  WithProcessor() {
    this->host.reply("/Connection.Create", [](const nlohmann::json& request) {
      return nlohmann::json{{"connectionId", request["connectionType"] == 1 ? kProcessorConnection : 7}};
    });
    processorEngine.replyLater("/Close");
    ui::unawaited(Processor::instance().init());
    this->loop.runUntilIdle();
  }

  // The future's value once the loop has run; rethrows its error.
  template <class T>
  T await(ui::Future<T> future) {
    this->loop.runUntilIdle();
    EXPECT_TRUE(future.isCompleted());
    if constexpr (std::is_void_v<T>) {
      if (future.hasError()) std::rethrow_exception(future.error());
    } else {
      return future.value();
    }
  }

  // The engine's face list: "inited" true, and these faces.
  void serveFaces(const std::vector<nlohmann::json>& faces) {
    processorEngine.replyLater("/IsAvailableFacesInited", {{"inited", true}});
    processorEngine.replyLater("/LoadAvailableFaces", {{"faces", faces}});
  }

  static nlohmann::json faceEntry(const std::string& family, const std::string& name, bool bold = false,
                                  bool italic = false) {
    return {{"family", family}, {"name", name}, {"bold", bold}, {"italic", italic}};
  }

  FakeEngine processorEngine{this->messengers.host(), kProcessorConnection};
};

}  // namespace folivra::testing
