#pragma once

#include "connection.h"
#include "task_runner.h"

namespace zelk {

// The processor connection (type 1): work on files that are not open.
class ProcessorConnection : public Connection {
 public:
  using Connection::Connection;
  ~ProcessorConnection() override {
    worker().join();
    tasks_.stop();
  }

 protected:
  void handle(const Message& message) override;
  // Ends the tasks without events and deletes their partial outputs.
  void stopWork() override { tasks_.stop(); }

 private:
  void getProperties(const Message& message);
  void verifyPassword(const Message& message);
  void newDocument(const Message& message);
  void setPassword(const Message& message);
  void startTask(const Message& message);
  void cancelTask(const Message& message);
  // The font faces text can be written in, shared by the whole process.
  void initFaces(const Message& message);
  void loadFaces(const Message& message);

  TaskRunner tasks_{[this](const Json& event) { emit(event); }};
};

}  // namespace zelk
