#pragma once

#include <cstdint>
#include <string>

namespace gui {

// An engine connection that the application opened through a window.
class PDFConnection {
 public:
  // Told when the engine has closed a connection of its own accord.
  class Delegate {
   public:
    virtual void OnConnectionClosed(PDFConnection* connection) = 0;

   protected:
    ~Delegate() = default;
  };

  virtual ~PDFConnection() = default;

  // Makes the engine connection of that type with the parameter text and
  // opens its channel; gives the connection's id. Throws when the engine
  // cannot make it, leaving nothing registered.
  virtual std::int64_t Open(std::int64_t connectionType, const std::string& params) = 0;
  // Stops relaying: the channel's handler goes and the frames are no longer
  // shown. The engine is not asked to close the connection.
  virtual void Detach() = 0;
};

}  // namespace gui
