#include "pdf/src/mode.h"

#include "l10n/app_localizations.h"
#include "pdf/src/app_texts.h"
#include "pdf/src/editor.h"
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
  notifyListeners();
  ui::unawaited(editor_.select(nullptr));
}

void NoneMode::onActive() { ui::unawaited(editor().select(nullptr)); }

}  // namespace folivra
