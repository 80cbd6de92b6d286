/*
 * Loads the faces the engine offers, sorts them into families and answers lookups by name. An
 * asynchronous lookup waits for ensureLoaded, whose work is loadImpl: requestFaceEntries talks to
 * the processor, buildPlatformFaces turns the entries into the platform lists, and the default
 * face is looked up anew. Lookups go through the platform lists before the document ones. Each
 * coroutine takes a lifetime token before its first wait and checks it after, since the manager
 * may be destroyed while the coroutine is suspended.
 */
#include "pdf/src/face_manager.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "base/src/stack_trace.h"
#include "pdf/src/processor.h"
#include "window.h"

namespace folivra {

using nlohmann::json;

namespace {

constexpr const char* kDefaultFaceName = "Helvetica";

// The holder, not the manager, is the static, so that resetForTesting can empty it and the next
// instance() call makes a fresh manager.
std::unique_ptr<FaceManager>& theFaceManager() {
  static std::unique_ptr<FaceManager> manager;
  return manager;
}

template <class T>
std::shared_ptr<const T> findNamed(const std::vector<std::shared_ptr<const T>>& list, const std::string& name) {
  if (name.empty()) return nullptr;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& item) { return item->name() == name; });
  return it == list.end() ? nullptr : *it;
}

// The faces of one family name, in list order.
struct FaceGroup {
  std::string familyName;
  std::vector<std::shared_ptr<Face>> faces;
};

// The face named like the family, else the first plain face; taken out of
// the group. Null when there is neither.
std::shared_ptr<Face> takeRegularFace(FaceGroup& group) {
  auto& faces = group.faces;
  auto it = std::find_if(faces.begin(), faces.end(), [&](const auto& f) { return f->name() == group.familyName; });
  // With "Foo Bold" (bold) and "Foo Light" (plain) in family "Foo", the first search finds nothing
  // and this one picks "Foo Light".
  if (it == faces.end()) it = std::find_if(faces.begin(), faces.end(), [](const auto& f) { return !f->bold() && !f->italic(); });
  if (it == faces.end()) return nullptr;
  // Copied out first, because erase invalidates the iterator.
  std::shared_ptr<Face> regular = *it;
  faces.erase(it);
  return regular;
}

}  // namespace

FaceManager& FaceManager::instance() {
  std::unique_ptr<FaceManager>& manager = theFaceManager();
  if (!manager) manager = std::make_unique<FaceManager>();
  return *manager;
}

void FaceManager::resetForTesting() { theFaceManager().reset(); }

FaceManager::FaceManager() : defaultFace_(std::make_shared<Face>(kDefaultFaceName, kDefaultFaceName, false, false)) {}

FaceManager::~FaceManager() = default;

// Called before the load, this finds the platform list empty and makes a document face; once
// loaded, a platform face of the same name wins.
FacePtr FaceManager::findFace(const std::string& name) {
  if (FacePtr face = findNamed(platformFaces_, name)) return face;
  return ensureDocumentFace(name);
}

ui::Future<FacePtr> FaceManager::findFaceAsync(std::string name) {
  std::weak_ptr<int> alive = lifetimeToken();
  co_await ensureLoaded();
  // With the manager gone there is no list to search or add to, so the caller gets a plain face
  // that no list holds.
  if (alive.expired()) co_return std::make_shared<Face>(name, name, false, false);
  co_return findFace(name);
}

ui::Future<FaceFamilyPtr> FaceManager::findFamily(std::string name) {
  if (name.empty()) co_return nullptr;
  std::weak_ptr<int> alive = lifetimeToken();
  co_await ensureLoaded();
  if (alive.expired()) co_return nullptr;
  if (FaceFamilyPtr family = findNamed(platformFamilies_, name)) co_return family;
  co_return findNamed(documentFamilies_, name);
}

FacePtr FaceManager::ensureDocumentFace(const std::string& name) {
  // findNamed would not do here: it answers null for the empty name, so each call with one would
  // add another face.
  auto it = std::find_if(documentFaces_.begin(), documentFaces_.end(),
                         [&](const FacePtr& face) { return face->name() == name; });
  if (it != documentFaces_.end()) return *it;
  logWarn("Create a document face for: \"" + name + "\"");
  auto face = std::make_shared<Face>(name, name, false, false);
  documentFamilies_.push_back(FaceFamilyBuilder::make(name, true, false, face));
  documentFaces_.push_back(face);
  return face;
}

ui::Future<void> FaceManager::loadImpl() {
  logWarn("[FaceManager] loading the available faces ...");
  std::weak_ptr<int> alive = lifetimeToken();
  std::vector<json> entries;
  try {
    entries = co_await requestFaceEntries();
  } catch (const std::exception& error) {
    // Without the engine's list every face is a document face; the lookups
    // waiting for the load still get their answers.
    Logger::captureException(error, currentStackTrace());
  }
  if (alive.expired()) co_return;
  // After a failed request the entries are empty, and this leaves the platform lists empty too.
  buildPlatformFaces(entries);
  // Has to follow the build, since findFace searches the platform faces first; if the engine has
  // no such face, a document face is made.
  defaultFace_ = findFace(kDefaultFaceName);
}

ui::Future<std::vector<json>> FaceManager::requestFaceEntries() {
  // The requests are built before their co_await: GCC rejects braced
  // initializer lists inside a co_await expression.
  json askInited = {{"_name", "/IsAvailableFacesInited"}};
  // The manager may be gone by the time a reply comes (the processor and the
  // window are dropped on their own): nothing of it is touched then.
  std::weak_ptr<int> alive = lifetimeToken();
  NativeMessagePtr inited = co_await Processor::instance().post(std::move(askInited));
  if (alive.expired()) co_return {};
  logDebug("/IsAvailableFacesInited: " + inited->toString());
  const json& flag = (*inited)["inited"];
  if (!flag.is_boolean()) logWarn("\"inited\" is not a boolean, taken as false: " + inited->toString());
  // Anything but a true flag sends the window's font families to the engine before the faces are
  // asked for.
  if (!flag.is_boolean() || !flag.get<bool>()) {
    NativeMessagePtr families = co_await ApplicationWindow::instance().send("/GetAvailableFontFamilies");
    if (alive.expired()) co_return {};
    json initFaces = {{"_name", "/InitAvailableFaces"}, {"families", (*families)["families"]}};
    co_await Processor::instance().post(std::move(initFaces));
    if (alive.expired()) co_return {};
  }
  json loadFaces = {{"_name", "/LoadAvailableFaces"}, {"_debug", true}};
  NativeMessagePtr loaded = co_await Processor::instance().post(std::move(loadFaces));
  if (alive.expired()) co_return {};
  std::vector<json> entries;
  const json& faces = (*loaded)["faces"];
  if (!faces.is_array()) {
    logWarn("No face list: " + loaded->toString());
    co_return entries;
  }
  for (const json& face : faces) {
    if (face.is_object()) entries.push_back(face);
  }
  co_return entries;
}

void FaceManager::buildPlatformFaces(const std::vector<json>& entries) {
  platformFaces_.clear();
  platformFamilies_.clear();
  builtFamilies_.clear();
  std::vector<FaceGroup> groups;
  std::map<std::string, std::size_t> groupIndexes;
  for (const json& entry : entries) {
    // The key is checked first because operator[] on a const json must not be given a missing one.
    // The reference keeps the temporary alive for the round.
    const json& family = entry.contains("family") ? entry["family"] : json();
    const json& name = entry.contains("name") ? entry["name"] : json();
    if (!family.is_string() || family.get_ref<const std::string&>().empty() || !name.is_string()) {
      Logger::warn("Face entry is incomplete: " + entry.dump(), "_PlatformFaceCache");
      continue;
    }
    // Only a literal true counts for bold and italic: a missing key, 1 or "true" leaves the face
    // plain.
    auto face = std::make_shared<Face>(name.get<std::string>(), family.get<std::string>(),
                                       entry.value("bold", json()) == true, entry.value("italic", json()) == true);
    platformFaces_.push_back(face);
    // Maps a family name to its place in groups, which keeps the order of first appearance:
    // families A, B, A get the indexes 0, 1, 0.
    auto [at, added] = groupIndexes.try_emplace(face->familyName(), groups.size());
    if (added) groups.push_back(FaceGroup{face->familyName(), {}});
    groups[at->second].faces.push_back(face);
  }
  for (FaceGroup& group : groups) {
    // The regular face leaves the group here, so the loop below sees the others only. From "Foo",
    // "Foo Bold" and "Foo Light", the family "Foo" gets "Foo" as regular and "Foo Bold" placed
    // beside it, while the plain "Foo Light" becomes a family of its own.
    std::shared_ptr<FaceFamily> family = FaceFamilyBuilder::make(group.familyName, false, true, takeRegularFace(group));
    addPlatformFamily(family);
    for (const std::shared_ptr<Face>& face : group.faces) {
      if (face->bold() || face->italic()) {
        FaceFamilyBuilder::place(family, face);
      } else {
        addPlatformFamily(FaceFamilyBuilder::make(face->name(), true, true, face));
      }
    }
  }
}

void FaceManager::addPlatformFamily(const std::shared_ptr<FaceFamily>& family) {
  builtFamilies_.push_back(family);
  // The first family of a name stays the listed one, so the order of the groups decides which one
  // lookups find.
  if (findNamed(platformFamilies_, family->name())) {
    Logger::warn("Family ( \"" + family->toString() + "\" ) exists!", "_PlatformFaceCache");
    return;
  }
  platformFamilies_.push_back(family);
}

}  // namespace folivra
