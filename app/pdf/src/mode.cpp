/*
 * Runs what entering and leaving an editor's modes sets off, and answers for the defaults new
 * elements start from. Activation in each mode ends in an editor selection of nothing, but
 * annotating first waits for its preferences and signature samples, while content editing starts
 * its loads and goes on. Attribute sets and the stamp name come from shared preference stores, so
 * only the active kind and the signature choice live in a mode itself. Futures started here are
 * not waited for by the callers.
 */
#include "pdf/src/mode.h"

#include "l10n/app_localizations.h"
#include "pdf/src/annotation/annotation_prefs.h"
#include "pdf/src/annotation/signature_sample.h"
#include "pdf/src/app_texts.h"
#include "pdf/src/channel.h"
#include "pdf/src/content/content_prefs.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/face_manager.h"
#include "ui/foundation/future.h"

namespace folivra {

const ModeLabel& ModeLabels::none() {
  static const ModeLabel label([] { return std::string("None"); });
  return label;
}

const ModeLabel& ModeLabels::content() {
  static const ModeLabel label([] { return std::string(currentAppLocalizations()->edit()); });
  return label;
}

const ModeLabel& ModeLabels::annotation() {
  static const ModeLabel label([] { return std::string(currentAppLocalizations()->annotate()); });
  return label;
}

const ModeLabel& Mode::label() const {
  if (isAnnotation()) return ModeLabels::annotation();
  if (isContent()) return ModeLabels::content();
  return ModeLabels::none();
}

void Mode::setActiveType(ElementTypePtr type) {
  activeType_ = std::move(type);
  // The new kind is stored before listeners run, so they already read it from activeType(); the
  // deselection starts only after they have heard.
  notifyListeners();
  ui::unawaited(editor_.select(nullptr));
}

void NoneMode::onActive() { ui::unawaited(editor().select(nullptr)); }

AnnotationMode::~AnnotationMode() = default;

void AnnotationMode::onActive() {
  ui::unawaited(
      [](AnnotationMode* mode, std::weak_ptr<int> alive) -> ui::Future<void> {
        co_await annotationPrefs().ensureLoaded();
        if (alive.expired()) co_return;
        co_await SignatureSampleManager::instance().ensureLoaded();
        if (alive.expired()) co_return;
        co_await mode->editor().select(nullptr);
      }(this, lifetime_),
      "AnnotationMode.onActive");
}

std::unique_ptr<AttributeSet> AnnotationMode::getAttributes(const ElementTypePtr& kind) {
  return annotationPrefs().getAttributes(kind);
}

std::shared_ptr<SignatureSample> AnnotationMode::activeSignature() const {
  const auto& samples = SignatureSampleManager::instance().samples();
  if (samples.empty()) return nullptr;
  // The samples can change after the choice, so the index is checked at each read: with two
  // samples, index 2 or -1 gives the first.
  if (activeSignatureIndex_ < 0 || activeSignatureIndex_ >= static_cast<int>(samples.size())) return samples.front();
  return samples[activeSignatureIndex_];
}

void AnnotationMode::setActiveSignature(const std::shared_ptr<SignatureSample>& sample) {
  activeSignatureIndex_ = SignatureSampleManager::instance().indexOf(sample.get());
  notifyListeners();
}

std::string AnnotationMode::activeStampIconName() const {
  const nlohmann::json name = annotationPrefs().getValue(*AnnotationTypes::stamp(), "Name");
  // Anything but a string, such as null, falls back here, because get<std::string>() would throw
  // on it.
  return name.is_string() ? name.get<std::string>() : std::string("SBDraft");
}

void AnnotationMode::setActiveStampIconName(const std::string& name) {
  annotationPrefs().setValue(*AnnotationTypes::stamp(), "Name", name);
}

void ContentMode::onActive() {
  ui::unawaited(editor().select(nullptr), "ContentMode.onActive");
  // The tools read these; nothing waits for them here.
  ui::unawaited(contentPrefs().ensureLoaded(), "ContentMode.contentPrefs");
  ui::unawaited(FaceManager::instance().ensureLoaded(), "ContentMode.faces");
  sendLinkOverlay(kLinkOverlayColor);
}

void ContentMode::onInactive() {
  // The save is only started here, so the overlay message does not wait for the pages to be
  // written.
  ui::unawaited(editor().document().saveShallowDirtyPages(), "ContentMode.saveShallowDirtyPages");
  sendLinkOverlay(0);
}

std::unique_ptr<AttributeSet> ContentMode::getAttributes(const ElementTypePtr& kind) const {
  return contentPrefs().getAttributes(kind);
}

void ContentMode::sendLinkOverlay(std::uint32_t color) const {
  PDFChannel* channel = editor().channel();
  // Without a channel the colour is dropped; it is not kept for a later send.
  if (!channel) return;
  ui::unawaited(channel->send(nlohmann::json{{"_name", "/Paint.LinkOverlay"}, {"color", color}}),
                "ContentMode.linkOverlay");
}

}  // namespace folivra
