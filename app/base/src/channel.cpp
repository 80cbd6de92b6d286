/*
 * Carries JSON messages over one named messenger channel and matches late replies to the requests
 * waiting for them. post() builds on send(): it subscribes to replies_, sends, and waits until
 * onMessage() feeds a matching "RE:" message into that stream. Messages with other names go from
 * onMessage() to the listeners. closed_ stops new requests, while handling_ says whether incoming
 * messages still arrive; close() needs the time between the two to receive its own answer.
 * Coroutines and listener calls can outlast the channel, so they test lifetime_ before touching
 * members again.
 */
#include "base/src/channel.h"

#include <nlohmann/json.hpp>

#include "base/src/message_text.h"
#include "base/src/message_trace.h"
#include "base/src/stack_trace.h"
#include "common/utf8_check.h"

namespace folivra {
namespace {

using nlohmann::json;

constexpr std::size_t kLoggedTextLimit = 1024;
constexpr std::string_view kReplyPrefix = "RE:";

// The text cut at the limit (never inside a UTF-8 sequence), with the count
// of what was left out.
std::string shortenedForLog(std::string text) {
  if (text.size() <= kLoggedTextLimit) return text;
  // An ASCII text of 1500 bytes keeps 1024 and reports 476 more. Where a multi-byte character
  // straddles the limit, the cut falls before it and the reported count grows accordingly.
  const std::size_t cut = utf8PrefixOfBytes(text, kLoggedTextLimit).size();
  std::size_t more = text.size() - cut;
  text.resize(cut);
  return text + " ... ( more " + std::to_string(more) + " bytes )";
}

// The result refers into `map`, so callers that move or change the map afterwards copy the name
// first.
const std::string& nameOf(const json& map) {
  auto it = map.find("_name");
  if (it == map.end() || !it->is_string()) throw TypeError("message has no string \"_name\": " + plainText(map));
  return it->get_ref<const std::string&>();
}

// The messenger gives empty bytes when the receiver answered nothing.
NativeMessagePtr decodeReceived(const ui::MessageBytes& bytes) {
  if (bytes.empty()) return NativeMessageCodec::decodeMessage(std::nullopt);
  return NativeMessageCodec::decodeMessage(std::span<const std::uint8_t>(bytes));
}

}  // namespace

// Held by shared pointer so that the copy of the list notifyListeners() walks sees `removed`
// change, and keeps a callback alive while it runs even if it removes its own registration.
struct Channel::Registration {
  ui::ListenerId id;
  Listener callback;
  bool removed = false;
};

Channel::Channel(ui::BinaryMessenger& messenger, std::string channelName, std::string tag)
    : messenger_(messenger), channelName_(std::move(channelName)), tag_(std::move(tag)) {
  messenger_.setMessageHandler(channelName_,
                               [this](ui::MessageBytes bytes, ui::BinaryReply reply) { onMessage(std::move(bytes), std::move(reply)); });
  // At quit no late reply comes any more: the waiting requests end, and so
  // do the coroutines that wait on them and what they hold.
  endListener_ = messenger_.addEndListener([this] {
    closed_ = true;
    stopHandling();
  });
}

// Both callbacks given to the messenger capture `this`, so they must be gone before the object is.
// The message handler is already unset if stopHandling() ran.
Channel::~Channel() {
  messenger_.removeEndListener(endListener_);
  if (handling_) messenger_.setMessageHandler(channelName_, nullptr);
}

// Runs from close() and from the end of messaging, whichever comes first; handling_ makes the
// second call do nothing. Closing replies_ is what ends the requests waiting in post(), through
// their subscription's done callback.
void Channel::stopHandling() {
  if (!handling_) return;
  handling_ = false;
  messenger_.setMessageHandler(channelName_, nullptr);
  replies_.close();
}

bool Channel::shouldSend(const json& map) const {
  if (!closed_) return true;
  auto name = map.find("_name");
  // close() sets closed_ before it posts, so its own request has to pass here.
  if (name != map.end() && *name == kCloseName) return true;
  logWarn("Channel[[" + tag_ + "]] is closed! DROP: " + plainText(map));
  return false;
}

std::int64_t Channel::nextMessageId() {
  std::int64_t id = nextId_;
  nextId_ = followingMessageId(id);
  return id;
}

ui::Future<NativeMessagePtr> Channel::send(json map, bool mute) {
  if (!shouldSend(map)) co_return NativeMessage::empty();
  std::string name = nameOf(map);
  lastSendTimes_.insert_or_assign(name, ui::EventLoop::current().now());
  // post() has already set the id it waits for, so an id that is present must be kept.
  if (!map.contains("_id") || map["_id"].is_null()) map["_id"] = nextMessageId();

  // The message sent is a copy: the caller's map may change afterwards.
  NativeMessage message(std::move(map));
  ui::MessageBytes bytes = NativeMessageCodec::encodeMessage(message);
  MessageTrace::instance().onSend(tag_, message.map());

  // The channel may be destroyed while the reply is awaited. Past the co_await, the token guards
  // the logging, which needs the object, and the trace uses the copied tag.
  std::weak_ptr<int> alive = lifetime_;
  std::string tag = tag_;
  ui::MessageBytes replyBytes = co_await messenger_.send(channelName_, std::move(bytes));
  NativeMessagePtr reply = decodeReceived(replyBytes);

  if (!mute && !alive.expired() && Logger::isEnabled(LogLevel::debug)) {
    // The viewport's view changes stand out among the engine traffic.
    std::string shownName = name == "/DidChangeView" ? Logger::color(name, ANSIColor::green) : name;
    logDebug("[" + tag + "][-->][" + shownName + "] " + maskedJsonText(message.map()) + " <-- " +
             (reply->isEmpty() ? std::string("null") : maskedJsonText(reply->map())));
  }
  if (!reply->isEmpty()) MessageTrace::instance().onSendResponded(tag, reply->map());
  co_return reply;
}

ui::Future<NativeMessagePtr> Channel::post(json map, PostOptions options) {
  if (!shouldSend(map)) co_return NativeMessage::empty();
  if (options.element) {
    map["_activeType"] = options.element->type;
    map["_handler"] = options.element->domain;
  } else if (options.handler) {
    map["_handler"] = *options.handler;
  }
  std::string expectedName = std::string(kReplyPrefix) + nameOf(map);
  std::int64_t id = nextMessageId();
  // Replaces an id the caller may have put in the map, since the reply is matched against this
  // one.
  map["_id"] = id;

  // Subscribed before sending, so that no reply can pass unseen.
  ui::Completer<NativeMessagePtr> completer;
  ui::StreamSubscription subscription = replies_.stream().listen(
      [completer, id, expectedName](const NativeMessagePtr& reply) mutable {
        if (completer.isCompleted()) return;
        // onMessage() lets only replies with an integer "_to" into the stream, so this conversion
        // does not throw. Every waiting request sees each reply: one with id 7 named "/Copy" takes
        // "_to" 7, or "_to" -1 with the name "RE:/Copy", but ignores "_to" 8.
        std::int64_t to = (*reply)["_to"].get<std::int64_t>();
        bool answersThis = to == id || (to < 0 && (*reply)["_name"] == expectedName);
        if (answersThis) completer.complete(reply);
      },
      [completer]() mutable {
        if (!completer.isCompleted()) completer.complete(NativeMessage::empty());
      });

  ui::Future<NativeMessagePtr> sent = send(std::move(map));
  // If sending has already failed, no reply will come and the wait below would not end, so the
  // error goes to the caller. A failure that comes later is left to unawaited().
  if (sent.hasError()) std::rethrow_exception(sent.error());
  ui::unawaited(sent, "send of a posted request");

  std::weak_ptr<int> alive = lifetime_;
  NativeMessagePtr reply = co_await completer.future();
  // With the channel gone, its stream and its logging must not be used, so the reply is returned
  // without the failure report.
  if (alive.expired()) co_return reply;
  subscription.cancel();
  if (options.reportFailure && !reply->isEmpty() && !readsAsSuccess(*reply)) dumpFailedMessage(*reply);
  co_return reply;
}

void Channel::dumpFailedMessage(const NativeMessage& reply) const {
  logError("********* FAILED *********\n" + reply.toString());
}

ui::ListenerId Channel::addListener(Listener listener) {
  auto id = static_cast<ui::ListenerId>(nextListenerId_++);
  listeners_.push_back(std::make_shared<Registration>(Registration{id, std::move(listener)}));
  return id;
}

void Channel::removeListener(ui::ListenerId id) {
  auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const auto& r) { return r->id == id; });
  if (it == listeners_.end()) return;
  (*it)->removed = true;
  listeners_.erase(it);
}

std::optional<ui::Duration> Channel::getSendTime(std::string_view name) const {
  auto it = lastSendTimes_.find(name);
  return it == lastSendTimes_.end() ? std::nullopt : std::optional(it->second);
}

ui::Future<void> Channel::close() {
  // Set before posting, so that other requests are dropped while the answer is awaited. Receiving
  // goes on until then, because that answer arrives through onMessage().
  closed_ = true;
  logDebug("[" + tag_ + "] sent " + std::string(kCloseName) + " ...");
  std::weak_ptr<int> alive = lifetime_;
  json request = json::object();
  request["_name"] = kCloseName;
  co_await post(std::move(request));
  if (alive.expired()) co_return;
  stopHandling();
}

void Channel::onMessage(ui::MessageBytes bytes, ui::BinaryReply reply) {
  NativeMessagePtr message = decodeReceived(bytes);
  MessageTrace::instance().onRecv(tag_, message->map());
  if (!(*message)["_name"].is_string()) {
    // Nobody can route it; the sender gets no answer.
    Logger::captureException(TypeError("message without a string \"_name\" on " + channelName_),
                             currentStackTrace());
    return;
  }
  const std::string& name = message->name();
  bool debug = Logger::isEnabled(LogLevel::debug);
  if (name.starts_with(kReplyPrefix)) {
    if (!(*message)["_to"].is_number_integer()) {
      logWarn("[" + tag_ + "] late reply without an integer \"_to\" dropped: " + shortenedForLog(maskedJsonText(message->map())));
    } else {
      if (debug) logDebug("[" + tag_ + "][REPLY][" + name + "] " + shortenedForLog(maskedJsonText(message->map())));
      replies_.add(message);
    }
  } else {
    if (debug) logDebug("[" + tag_ + "][<--][" + name + "] " + shortenedForLog(maskedJsonText(message->map())));
    notifyListeners(message);
  }
  // The sender gets its own message back as the direct answer, even when a late reply was dropped
  // above. Only locals are used here, as a listener may have destroyed the channel.
  reply(NativeMessageCodec::encodeMessage(*message));
}

void Channel::notifyListeners(const NativeMessagePtr& message) {
  std::weak_ptr<int> alive = lifetime_;
  // Listeners may add or remove listeners during the calls; the copy keeps the iteration valid.
  auto listeners = listeners_;
  for (const auto& registration : listeners) {
    if (registration->removed) continue;
    try {
      registration->callback(message);
    } catch (...) {
      // Caught per listener, so that one that throws does not keep the message from the rest.
      Logger::captureException(std::current_exception(), currentStackTrace());
    }
    if (alive.expired()) return;
  }
}

WindowChannel::WindowChannel(ui::BinaryMessenger& messenger) : Channel(messenger, "//window", "window") {}

}  // namespace folivra
