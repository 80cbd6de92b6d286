/*
 * Holds a local mirror of the engine's characters and lines for one paragraph and sends edits to
 * the engine one at a time. Edits and callbacks share a queue that a single coroutine drains,
 * posting an edit's command and merging the reply before it takes the next task, so a callback
 * sees the outcome of the edits queued before it. Loading bypasses the queue but merges its reply
 * in the same way. A merge updates the mirror, lays out the geometry again, looks up the style
 * common to the whole text and then tells the listeners. Since the object can go during an await,
 * a weak lifetime token is checked before members are used again.
 */
#include "pdf/src/para/para_backend.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "base/src/geometry_json.h"
#include "base/src/stack_trace.h"
#include "ui/foundation/timer.h"

namespace folivra {

using nlohmann::json;

namespace {

// Sends one number per UTF-16 unit, so the count matches the offsets used elsewhere: U+1F600
// becomes the two codes 55357 and 56832.
json codesOf(const std::u16string& text) {
  json codes = json::array();
  for (char16_t unit : text) codes.push_back(static_cast<int>(unit));
  return codes;
}

std::int64_t argbOf(ui::Color color) { return static_cast<std::int64_t>(color.value); }

// The keys of a value, for a log line that must not quote the value.
std::string keysOf(const json& value) {
  // A value that is no object shows only its type, so absent data logs as "(null)".
  if (!value.is_object()) return std::string("(") + value.type_name() + ")";
  std::string keys;
  for (auto it = value.begin(); it != value.end(); ++it) keys += (keys.empty() ? "" : ", ") + it.key();
  return "{" + keys + "}";
}

constexpr const char* kEditName = "/Edit";
constexpr const char* kLoadName = "/LoadData";
// Together with the pause below this bounds waitUntilIdle to six pauses of 50 ms, about 300 ms.
constexpr int kMaxIdleWaits = 6;
constexpr auto kIdleWait = std::chrono::milliseconds(50);

}  // namespace

// Gives no command for a selection change, which the engine is not told of, or for an unknown kind
// of delta, which is reported. The queue then finishes the task without posting.
std::optional<json> paraEditCommand(const ParaLocalDelta& delta) {
  if (const auto* text = dynamic_cast<const ParaLocalDeltaText*>(&delta)) {
    switch (text->type) {
      case ParaLocalDeltaTextType::select:
        return std::nullopt;
      case ParaLocalDeltaTextType::remove:
        return json{{"name", "DELETE"}, {"start", text->start}, {"end", text->end}};
      case ParaLocalDeltaTextType::insert: {
        json command{{"name", "INSERT"}, {"start", text->start}, {"codes", codesOf(text->text)}};
        // The style keys travel only when a style was picked at the caret; a style without a face
        // sends an empty font name.
        if (const auto& style = text->caretStyle) {
          command["fontName"] = style->face() ? style->face()->name() : std::string();
          command["fontSize"] = style->fontSize();
          command["fillColor"] = argbOf(style->color());
        }
        return command;
      }
      case ParaLocalDeltaTextType::replace: {
        json command{{"name", "REPLACE"}, {"start", text->start}, {"codes", codesOf(text->text)}};
        // The engine reads an absent end as the end of the text, so an end
        // of 0 must travel too, or [0, 0) would replace everything.
        if (text->end >= 0) command["end"] = text->end;
        return command;
      }
    }
  }
  if (const auto* alignment = dynamic_cast<const ParaLocalDeltaAlignment*>(&delta))
    return json{{"name", "UPDATE"}, {"alignment", alignment->alignment}};
  if (const auto* style = dynamic_cast<const ParaLocalDeltaStyle*>(&delta)) {
    json command{{"name", "UPDATE"}, {"start", style->start}, {"end", style->end}};
    // Only the properties that were picked are sent: a size change alone carries neither
    // "fontName" nor "fillColor".
    if (style->face) command["fontName"] = style->face->name();
    if (style->fontSize) command["fontSize"] = *style->fontSize;
    if (style->color) command["fillColor"] = argbOf(*style->color);
    return command;
  }
  Logger::captureException(GenericError("Unexpected delta: " + readableTypeName(typeid(delta).name())),
                           currentStackTrace());
  return std::nullopt;
}

ParaBackend::ParaBackend(ParaHost& para) : para_(para) {}

ParaBackend::~ParaBackend() = default;

// Each ParaChar yields one code unit, so an index into this text is also an index into
// mirror_.chars.
std::u16string ParaBackend::text() const {
  std::u16string text;
  text.reserve(mirror_.chars.size());
  for (const ParaChar& c : mirror_.chars) text.push_back(c.code);
  return text;
}

// --- Queue ---

std::string ParaBackend::describe(const Task& task) {
  if (const auto* delta = std::get_if<std::shared_ptr<const ParaLocalDelta>>(&task)) return (*delta)->describe();
  return "CALLBACK/" + std::get<CallbackTask>(task).label;
}

void ParaBackend::push(std::shared_ptr<const ParaLocalDelta> delta) { pushTask(std::move(delta)); }

void ParaBackend::call(std::function<void()> callback, std::string debugLabel) {
  pushTask(CallbackTask{std::move(callback), std::move(debugLabel)});
}

// Goes through the queue, so the copy is taken after the edits pushed earlier have been answered
// and merged.
ui::Future<std::vector<ParaChar>> ParaBackend::chars() {
  ui::Completer<std::vector<ParaChar>> done;
  call([this, done]() mutable { done.complete(mirror_.chars); }, "chars");
  return done.future();
}

void ParaBackend::pushTask(Task task) {
  logDebug(">>>>>>>>> PUSH: " + describe(task));
  tasks_.push_back(std::move(task));
  // A push during a run only appends, and the running loop picks the task up. A second run would
  // let two edits be in flight at once.
  if (!busy_) ui::unawaited(eatTasks(), "paragraph edit queue");
}

ui::Future<void> ParaBackend::eatTasks() {
  busy_ = true;
  std::weak_ptr<int> alive = lifetime_;
  while (!tasks_.empty()) {
    // Moved out before it runs, because the task may push more tasks or destroy the queue it came
    // from.
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    logDebug("<<<<<<<<<< POP: " + describe(task));
    // A failing task is reported and the run goes on: the tasks behind it
    // would otherwise wait for a push that may never come.
    try {
      if (auto* delta = std::get_if<std::shared_ptr<const ParaLocalDelta>>(&task))
        co_await eatDeltaTask(std::move(*delta));
      else
        std::get<CallbackTask>(task).callback();
    } catch (...) {
      Logger::captureException(std::current_exception(), currentStackTrace());
    }
    // A callback can destroy this backend from inside its own turn, as the paragraph's undo does
    // when it resets. Neither tasks_ nor busy_ may be touched after that.
    if (alive.expired()) co_return;
  }
  busy_ = false;
}

ui::Future<void> ParaBackend::eatDeltaTask(std::shared_ptr<const ParaLocalDelta> delta) {
  if (std::optional<json> command = paraEditCommand(*delta)) {
    std::weak_ptr<int> alive = lifetime_;
    json request = {{"_name", kEditName}, {"command", std::move(*command)}};
    NativeMessagePtr reply = co_await para_.postMessage(std::move(request));
    if (alive.expired()) co_return;
    // The merge is awaited as part of the task, so the next edit leaves only after it. A failed
    // edit leaves the mirror as it was and is not sent again.
    if (checkReply(*reply, kEditName)) co_await applyReplyDelta((*reply)["data"]);
    if (alive.expired()) co_return;
  }
  logDebug("SYNCED: " + delta->describe());
}

bool ParaBackend::checkReply(const NativeMessage& reply, const char* name) const {
  if (readsAsSuccess(reply)) return true;
  // The stack comes with the report; the reply is left out, as it may quote the text.
  logError(std::string("********* FAILED *********\n") + name + (reply.isEmpty() ? " dropped" : " failed"));
  return false;
}

ui::Future<bool> ParaBackend::init() {
  if (inited_) return ui::Future<bool>::fromValue(true);
  // Callers that arrive during a load share its future, so only one request is posted.
  if (!loading_) load_ = load();
  return load_;
}

ui::Future<bool> ParaBackend::load() {
  loading_ = true;
  std::weak_ptr<int> alive = lifetime_;
  bool loaded = false;
  try {
    json request = {{"_name", kLoadName}};
    NativeMessagePtr reply = co_await para_.postMessage(std::move(request));
    if (alive.expired()) co_return false;
    if (checkReply(*reply, kLoadName)) {
      co_await applyReplyDelta((*reply)["data"]);
      if (alive.expired()) co_return false;
      loaded = true;
    }
  } catch (...) {
    Logger::captureException(std::current_exception(), currentStackTrace());
    if (alive.expired()) co_return false;
  }
  // Only a load that came back counts: after a failed or dropped one the
  // next init asks again instead of editing an empty mirror.
  if (loaded) inited_ = true;
  loading_ = false;
  co_return loaded;
}

ui::Future<void> ParaBackend::waitUntilIdle() {
  std::weak_ptr<int> alive = lifetime_;
  int waits = 0;
  while (loading_ || busy_) {
    if (waits >= kMaxIdleWaits) {
      logError("Something wrong! Don't wait anymore.");
      co_return;
    }
    co_await ui::delay(kIdleWait);
    if (alive.expired()) co_return;
    ++waits;
  }
}

// --- Merging replies ---

ui::Future<void> ParaBackend::applyReplyDelta(const json& data) {
  // Without "props" the whole reply is skipped, its "para" part included.
  auto props = data.is_object() ? data.find("props") : data.end();
  if (!data.is_object() || props == data.end() || !props->is_object()) {
    logWarn("[para] reply without props, skipped: " + keysOf(data));
    co_return;
  }
  // A reply that changed other properties leaves the rect where it was.
  if (props->contains("rect")) para_.setRectWithoutMessage(rectFromJson((*props)["rect"]));

  auto para = data.find("para");
  if (para != data.end() && para->is_object()) {
    auto inited = para->find("inited");
    // The engine can also clear the flag, and the next init then loads again. During a load,
    // success sets it to true afterwards whatever was read here.
    if (inited != para->end() && inited->is_boolean()) inited_ = inited->get<bool>();
    auto alignment = para->find("alignment");
    if (alignment != para->end() && alignment->is_string()) {
      const auto& value = alignment->get_ref<const std::string&>();
      // An unknown name keeps the previous alignment.
      if (value == "left" || value == "center" || value == "right") alignment_ = value;
    }
    auto beginning = para->find("beginningStyle");
    if (beginning != para->end() && beginning->is_number_integer()) beginningStyle_ = beginning->get<std::int64_t>();
    auto delta = para->find("delta");
    if (delta != para->end() && delta->is_object())
      ReplyDelta::fromJson(*delta).applyTo(mirror_, [this](std::string_view text) { logWarn(text); });
  }

  // Must follow both the new rect and the mirror's delta, as positions are computed from the
  // block's corner and the merged lines.
  normalize();
  std::weak_ptr<int> alive = lifetime_;
  co_await updateUnitedStyle();
  if (alive.expired()) co_return;
  // Comes after the style has loaded, so listeners find text, geometry and style together. A merge
  // whose style lookup was overtaken still notifies, as its text did change.
  notifyListeners();
}

// Turns advances and line heights into rects. With the block at left 100, top 50 and a first line
// of left 5, height 12, leading 3 and advances 6 and 7, the characters span x 105 to 111 and 111
// to 118, y 50 to 62, and the next line starts at y 65.
void ParaBackend::normalize() {
  const ui::Rect block = para_.rect();
  // Cleared first, so a character that no line covers ends with an empty rect and line -1 instead
  // of its old place.
  for (ParaChar& c : mirror_.chars) {
    c.rect = {};
    c.line = -1;
  }
  double y = block.top;
  for (std::size_t i = 0; i < mirror_.lines.size(); ++i) {
    LineMetrics& line = mirror_.lines[i];
    const double x0 = block.left + line.left;
    double x = x0;
    // The range is half open and must lie within mirror_.chars.
    for (int c = line.start; c < line.end; ++c) {
      ParaChar& ch = mirror_.chars[c];
      ch.rect = ui::Rect::fromLTRB(x, y, x + ch.advance, y + line.height);
      ch.line = static_cast<int>(i);
      x += ch.advance;
    }
    line.rect = ui::Rect::fromLTRB(x0, y, x, y + line.height);
    line.rectIncludingLeading = ui::Rect::fromLTRB(x0, y, x, y + line.height + line.leading);
    y += line.height + line.leading;
  }
  // Measured from the block's top, as the view's baseline queries want it.
  baseline_ = mirror_.lines.empty() ? 0 : mirror_.lines.front().rect.top - block.top + mirror_.lines.front().ascent;
}

ui::Future<void> ParaBackend::updateUnitedStyle() {
  // Null from here until the load returns, and it stays null for mixed styles.
  unitedStyle_ = nullptr;
  // Merges can overlap (a forwarded reply while an edit's style still
  // loads); only the latest one may set the style.
  const std::uint64_t request = ++unitedStyleRequests_;
  const auto& chars = mirror_.chars;
  std::optional<std::int64_t> united;
  if (chars.empty()) {
    united = 0;
  } else {
    // Style ids 3, 3, 3 load style 3; with 3, 3, 5 the third character clears the result and
    // nothing is loaded.
    united = chars.front().styleId;
    for (const ParaChar& c : chars)
      if (c.styleId != *united) {
        united.reset();
        break;
      }
  }
  if (!united) co_return;
  std::weak_ptr<int> alive = lifetime_;
  ParaHost::StylePtr style = co_await para_.loadStyle(*united);
  // If request 4 is still loading when request 5 starts, 4 returns, finds the counter at 5 and
  // drops its style. That holds even when 5 found mixed styles and loaded nothing, so the null
  // stays.
  if (alive.expired() || request != unitedStyleRequests_) co_return;
  unitedStyle_ = std::move(style);
}

}  // namespace folivra
