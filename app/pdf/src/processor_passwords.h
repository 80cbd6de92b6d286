#pragma once

#include <string>

#include "ui/foundation/future.h"

namespace folivra {

class Channel;

// What the shared processor connection tells about the password of a file
// that is not open.
class ProcessorPasswords {
 public:
  virtual ~ProcessorPasswords() = default;
  // Whether the file needs a password; false when that cannot be told.
  virtual ui::Future<bool> isEncrypted(std::string path) = 0;
  // Whether the password opens the file. A dropped request or an empty
  // reply is a no, so that no unchecked password is taken for the file.
  virtual ui::Future<bool> verifyPassword(std::string url, std::string password) = 0;
};

// The two requests on a processor connection's channel.
class ChannelProcessorPasswords : public ProcessorPasswords {
 public:
  // `channel` must outlive the requests.
  explicit ChannelProcessorPasswords(Channel& channel) : channel_(channel) {}
  ui::Future<bool> isEncrypted(std::string path) override;
  ui::Future<bool> verifyPassword(std::string url, std::string password) override;

 private:
  Channel& channel_;
};

// The two requests on the application's shared processor connection.
class SharedProcessorPasswords : public ProcessorPasswords {
 public:
  ui::Future<bool> isEncrypted(std::string path) override;
  ui::Future<bool> verifyPassword(std::string url, std::string password) override;
};

}  // namespace folivra
