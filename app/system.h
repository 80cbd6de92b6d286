#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "ui/foundation/future.h"

namespace folivra {

class Channel;

// The facts the host gives once in its answer to "/Window.FlutterInit", and
// the way to a file's extended attributes, which the host keeps beside the
// file. One for the process, set up by the window object.
class System {
 public:
  // The attribute in which a document keeps its viewport.
  static constexpr const char* kViewportAttribute = "folivra.mac.viewport";

  static System& instance();
  static void resetForTesting();

  // Takes the channel and the reply's "productIdentifier" and "appVersion"
  // (a value that is not a string reads as ""). Throws std::logic_error when
  // called a second time.
  void setup(const nlohmann::json& reply, Channel& channel);

  const std::string& productIdentifier() const { return productIdentifier_; }
  const std::string& appVersion() const { return appVersion_; }
  // Throws std::logic_error before setup.
  Channel& channel() const;

  // The attribute's text; none for a blank url (without asking), a missing
  // attribute or a request that was dropped or failed. A value that is not
  // a string fails with TypeError.
  ui::Future<std::optional<std::string>> getXAttr(std::string url, std::string key);
  // Writes the viewport attribute; completes once the host has answered,
  // whatever it answered.
  ui::Future<void> setXAttr(std::string url, std::string value);

 private:
  Channel* channel_ = nullptr;
  std::string productIdentifier_;
  std::string appVersion_;
};

}  // namespace folivra
