/*
 * Keeps a stamp's rectangle and appearance in step. Insertion first takes the icon name from the
 * annotation mode; drag moves and changes of colour or thickness then go through updateStamp(),
 * which looks the name up and commits the rectangle with the icon's appearance.
 */
#include "pdf/src/annotation/annotation_stamp.h"

#include "base/src/geometry_json.h"
#include "pdf/src/annotation/stamp_icons.h"
#include "pdf/src/editor.h"
#include "pdf/src/insert_session.h"

namespace folivra {

using nlohmann::json;

std::string AnnotationStamp::iconName() const {
  const auto found = props().find("Name");
  // The type test has to precede get<std::string>(), which throws on a value that is no string.
  if (found == props().end() || !found->is_string() || found->get<std::string>().empty())
    return StampIcons::draft().name;
  return found->get<std::string>();
}

bool AnnotationStamp::setupEmptyAP() const { return props().contains("@image"); }

ui::Future<void> AnnotationStamp::onWillInsertByUser(ui::Offset, ui::Offset) {
  updateLocal(json{{"Name", editor().annotationMode().activeStampIconName()}});
  return ui::Future<void>::fromValue();
}

ui::Future<void> AnnotationStamp::onDragWhenInserting(ui::Offset start, ui::Offset current) {
  const ui::Rect rect = spannedRect(start, current);
  // Held at once, as the other kinds' drags hold theirs: the release measures
  // the drawn size before the engine has answered the last moves.
  updateLocal(json{{"rect", rectToJson(rect)}});
  return updateStamp(rect);
}

void AnnotationStamp::onAttributeChanged(Attribute attribute) {
  if (attribute != Attribute::color && attribute != Attribute::thickness) return;
  ui::unawaited(updateStamp(rect()), "AnnotationStamp.onAttributeChanged");
}

ui::Future<void> AnnotationStamp::updateStamp(const ui::Rect& rect) {
  json delta{{"rect", rectToJson(rect)}};
  const std::string name = iconName();
  if (const StampIconData* icon = StampIcons::find(name)) {
    // An unknown name leaves "AP" out of the delta, so the commit carries the rectangle alone and
    // does not overwrite the appearance.
    delta["AP"] = icon->appearance();
  } else {
    logWarn("[stamp] 认不出的图章名,保留文件里的外观: " + name);
  }
  return updateAndCommit(std::move(delta));
}

}  // namespace folivra
