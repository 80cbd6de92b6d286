/*
 * Runs one engine job over a channel shared with other listeners. Starting registers a listener
 * and posts the request; the reply supplies the id by which later events are matched. Progress
 * events are passed on, while a finished or cancelled event removes the listener first and then
 * calls the owner. The channel and the task can each go away first, so a token is checked for
 * either.
 */
#include "pdf/src/task.h"

#include <nlohmann/json.hpp>

#include "trace/tracer.h"

namespace folivra {

using nlohmann::json;

Task::Task(Channel& channel, std::string taskType, ProgressCallback onProgress, FinishedCallback onFinished,
           CancelledCallback onCancelled)
    : channel_(channel),
      channelAlive_(channel.lifetimeToken()),
      taskType_(std::move(taskType)),
      onProgress_(std::move(onProgress)),
      onFinished_(std::move(onFinished)),
      onCancelled_(std::move(onCancelled)) {}

Task::~Task() { stopListening(); }

void Task::stopListening() {
  if (!listener_) return;
  // The channel reference dangles once the token has expired; then only the id is forgotten.
  if (!channelAlive_.expired()) channel_.removeListener(*listener_);
  listener_.reset();
}

ui::Future<std::int64_t> Task::start(json parameters) {
  TRACE_EVENT("/task/" + taskType_ + "/start");
  // A repeated start keeps the listener already registered, so no event is delivered twice.
  if (!listener_ && !channelAlive_.expired()) {
    listener_ = channel_.addListener([this](const NativeMessagePtr& message) { handleMessage(*message); });
  }
  if (!parameters.is_object()) parameters = json::object();
  parameters["_name"] = "/Task.Start";
  parameters["taskType"] = taskType_;
  if (channelAlive_.expired()) co_return taskId_;
  std::weak_ptr<int> alive = lifetime_;
  NativeMessagePtr reply = co_await channel_.post(std::move(parameters));
  // The task may be gone after the wait, so not even taskId_ can be read here.
  if (alive.expired()) co_return -1;
  const json& id = (*reply)["taskId"];
  if (readsAsSuccess(*reply) && id.is_number_integer()) {
    taskId_ = id.get<std::int64_t>();
  } else if (const json& error = (*reply)["_error"]; error.is_string()) {
    startError_ = error.get<std::string>();
  }
  co_return taskId_;
}

ui::Future<void> Task::cancel() {
  if (channelAlive_.expired()) co_return;
  json request = {{"_name", "/Task.Cancel"}, {"taskId", taskId_}};
  co_await channel_.send(std::move(request));
}

void Task::handleMessage(const NativeMessage& message) {
  const json& id = message["taskId"];
  // An event with another task's integer id is dropped; one without an integer id is taken as this
  // task's.
  if (id.is_number_integer() && id.get<std::int64_t>() != taskId_) return;
  const std::string& name = message.name();
  if (name == "/Task.OnProgress") {
    const json& progress = message["progress"];
    // The engine counts in percent: 45 reaches the callback as 0.45.
    if (progress.is_number() && onProgress_) onProgress_(progress.get<double>() / 100);
  } else if (name == "/Task.OnFinished") {
    // The task stops listening before its owner hears the end, so that the
    // owner may drop it from the callback.
    FinishedCallback finished = onFinished_;
    stopListening();
    if (finished) finished(message.map());
  } else if (name == "/Task.OnCancled") {
    // Called through a local copy, because the callback may destroy this task and its members.
    CancelledCallback cancelled = onCancelled_;
    stopListening();
    if (cancelled) cancelled();
  }
}

}  // namespace folivra
