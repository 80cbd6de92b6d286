/*
 * Keeps one document's styles by engine index, filled from two directions: registering a style
 * stores it under the index the engine answers, and loading an unseen index stores the style built
 * from the reply. Both post a request on the editor's channel, wait, and put the result into the
 * same cache. Failures are logged and leave the cache unchanged, so a later call asks again.
 */
#include "pdf/src/style_manager.h"

#include <nlohmann/json.hpp>

#include "base/src/json_util.h"
#include "pdf/src/channel.h"
#include "pdf/src/editor.h"
#include "pdf/src/face_manager.h"

namespace folivra {

using nlohmann::json;

namespace {

const PostOptions kStyleHandler{.handler = "STYLE"};

}  // namespace

StyleManager::StyleManager(Editor& editor) : EditorPart(editor) {}

StyleManager::~StyleManager() = default;

StyleManager::StylePtr StyleManager::cachedStyle(std::int64_t index) const {
  auto it = cache_.find(index);
  return it == cache_.end() ? nullptr : it->second;
}

const StyleManager::StylePtr& StyleManager::remember(std::int64_t index, StylePtr style) {
  // try_emplace leaves an existing entry alone, so when two loads of one index overlap, both
  // callers get the style that finished first.
  return cache_.try_emplace(index, std::move(style)).first->second;
}

ui::Future<std::int64_t> StyleManager::ensure(PDFTextStyle style) {
  PDFChannel* channel = editor().channel();
  if (!channel) {
    logWarn("/Style.Ensure without a connection: " + style.toString());
    co_return -1;
  }
  json request = {{"_name", "/Style.Ensure"},
                  {"faceName", style.face() ? style.face()->name() : std::string()},
                  {"fontSize", style.fontSize()},
                  {"fillColor", style.color().value},
                  {"strokeColor", 0}};
  std::weak_ptr<int> alive = lifetime_;
  NativeMessagePtr reply = co_await channel->post(std::move(request), kStyleHandler);
  // The manager may have been destroyed during the wait; its members must not be touched before
  // this check.
  if (alive.expired()) co_return -1;
  const json& index = (*reply)["index"];
  if (!readsAsSuccess(*reply) || !index.is_number_integer()) {
    logWarn("/Style.Ensure failed: " + reply->toString());
    co_return -1;
  }
  std::int64_t found = index.get<std::int64_t>();
  // copyWith() without arguments drops the transient flag, which the cache must not hold.
  remember(found, std::make_shared<const PDFTextStyle>(style.copyWith()));
  co_return found;
}

ui::Future<StyleManager::StylePtr> StyleManager::ensureLoaded(std::int64_t index) {
  if (index < 0) co_return nullptr;
  if (StylePtr cached = cachedStyle(index)) co_return cached;
  PDFChannel* channel = editor().channel();
  if (!channel) {
    logWarn("/Style.Load without a connection: " + std::to_string(index));
    co_return nullptr;
  }
  std::weak_ptr<int> alive = lifetime_;
  json request = {{"_name", "/Style.Load"}, {"styleIndex", index}};
  NativeMessagePtr reply = co_await channel->post(std::move(request), kStyleHandler);
  if (alive.expired()) co_return nullptr;
  const json& style = (*reply)["style"];
  if (!readsAsSuccess(*reply) || !style.is_object() || !style.contains("faceName") || !style["faceName"].is_string()) {
    logWarn("/Style.Load " + std::to_string(index) + " failed: " + reply->toString());
    co_return nullptr;
  }
  std::string faceName = style["faceName"].get<std::string>();
  double fontSize = style.contains("fontSize") ? jsonDouble(style["fontSize"]).value_or(0) : 0;
  const json& fill = style.contains("fillColor") ? style["fillColor"] : json();
  // Read as 64 bits, then cut to 32, so 4278190080 and -16777216 both give 0xFF000000; a missing
  // or non-integer colour gives 0.
  ui::Color color(fill.is_number_integer() ? static_cast<std::uint32_t>(fill.get<std::int64_t>()) : 0);

  FacePtr face = co_await FaceManager::instance().findFaceAsync(faceName);
  // Finding the face is a second wait, so the lifetime is checked again before the cache is
  // written.
  if (alive.expired()) co_return nullptr;
  co_return remember(index, std::make_shared<const PDFTextStyle>(face, fontSize, color));
}

}  // namespace folivra
