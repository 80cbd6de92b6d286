/*
 * Keeps one shared list of signature samples in step with its store. Loading unpacks the stored
 * array into the list, and each change goes through save, which packs the whole list again, hands
 * it to the store and then notifies listeners. Changes find their sample by pointer, so callers
 * must pass the object they got from the list, not an equal copy. Loading and adding are
 * coroutines that check a lifetime token after each wait.
 */
#include "pdf/src/annotation/signature_sample.h"

#include <algorithm>

#include "pdf/src/annotation/signature_painter.h"
#include "system.h"

namespace folivra {

using nlohmann::json;

namespace {

std::unique_ptr<SignatureSampleManager>& theManager() {
  static std::unique_ptr<SignatureSampleManager> manager;
  return manager;
}

}  // namespace

std::optional<SignatureSample> SignatureSample::unpack(const json& object) {
  if (!object.is_object()) return std::nullopt;
  // A missing key yields null, which the type checks below refuse. The object check has to come
  // first, because value throws on other JSON types.
  const json color = object.value("color", json());
  const json thickness = object.value("thickness", json());
  const json packed = object.value("pathList", json());
  if (!color.is_number_integer() || !thickness.is_number() || !packed.is_array()) return std::nullopt;
  PathList pathList = PathList::unpack(packed);
  if (pathList.paths().empty()) return std::nullopt;
  // Going through 64 bits lets a colour stored as a signed number read as well: -1 becomes
  // 0xffffffff.
  return SignatureSample(ui::Color(static_cast<std::uint32_t>(color.get<std::int64_t>())), thickness.get<double>(),
                         std::move(pathList));
}

json SignatureSample::pack() const {
  return json{{"color", color_.value}, {"thickness", thickness_}, {"pathList", pathList_.pack()}};
}

ui::WidgetRef SignatureSample::buildWidget(ui::Color color, ui::Size size) const {
  return buildSignatureSampleWidget(*this, color, size);
}

SignatureSampleManager& SignatureSampleManager::instance() {
  auto& manager = theManager();
  // The channel is read only when the manager is built, at the first call or the first one after a
  // reset.
  if (!manager) manager = std::make_unique<SignatureSampleManager>(System::instance().channel());
  return *manager;
}

void SignatureSampleManager::resetForTesting() { theManager().reset(); }

SignatureSampleManager::SignatureSampleManager(Channel& channel) : store_(channel, kStoreName) {}

int SignatureSampleManager::indexOf(const SignatureSample* sample) const {
  auto found = std::find_if(samples_.begin(), samples_.end(), [&](const auto& held) { return held.get() == sample; });
  return found == samples_.end() ? -1 : static_cast<int>(found - samples_.begin());
}

ui::Future<void> SignatureSampleManager::loadImpl() {
  std::weak_ptr<int> alive = lifetimeToken();
  co_await store_.ensureLoaded();
  // The manager can be destroyed while this coroutine is suspended, so no member may be touched
  // before this check.
  if (alive.expired()) co_return;
  const json& data = store_["data"];
  if (!data.is_array()) co_return;
  for (const json& item : data) {
    if (auto sample = SignatureSample::unpack(item)) samples_.push_back(std::make_shared<SignatureSample>(*sample));
  }
}

// The sample is taken by value so that the coroutine holds its own reference across the wait.
ui::Future<void> SignatureSampleManager::add(SignatureSamplePtr sample) {
  if (!sample) co_return;
  // Saving before the stored samples are in the list would write them away.
  std::weak_ptr<int> alive = lifetimeToken();
  co_await ensureLoaded();
  if (alive.expired()) co_return;
  samples_.push_back(std::move(sample));
  save();
}

void SignatureSampleManager::remove(const SignatureSamplePtr& sample) {
  const int index = sample ? indexOf(sample.get()) : -1;
  if (index < 0) return;
  samples_.erase(samples_.begin() + index);
  save();
}

void SignatureSampleManager::updateColor(const SignatureSamplePtr& sample, ui::Color color) {
  // A sample that is not in the list is left unchanged, and nothing is saved.
  if (!sample || indexOf(sample.get()) < 0) return;
  sample->setColor(color);
  save();
}

void SignatureSampleManager::updateThickness(const SignatureSamplePtr& sample, double thickness) {
  if (!sample || indexOf(sample.get()) < 0) return;
  sample->setThickness(thickness);
  save();
}

void SignatureSampleManager::save() {
  json data = json::array();
  for (const SignatureSamplePtr& sample : samples_) data.push_back(sample->pack());
  // The store gets the new list before listeners run, so one that reads the store in its callback
  // meets the change.
  store_.set("data", std::move(data));
  notifyListeners();
}

}  // namespace folivra
