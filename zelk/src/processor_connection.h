#pragma once

#include "connection.h"

namespace zelk {

// The processor connection (type 1): work on files that are not open.
class ProcessorConnection : public Connection {
 public:
  using Connection::Connection;
  ~ProcessorConnection() override { worker().join(); }

 protected:
  void handle(const Message& message) override;

 private:
  void getProperties(const Message& message);
  void verifyPassword(const Message& message);
  void newDocument(const Message& message);
};

}  // namespace zelk
