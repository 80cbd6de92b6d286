/*
 * Builds the starting properties of a new paragraph from an attribute set, turning face, size and
 * colour into a style id. The editor is used after the face lookup suspends, so it must outlive
 * that wait.
 */
#include "pdf/src/para/new_para_props.h"

#include "pdf/src/attribute.h"
#include "pdf/src/editor.h"
#include "pdf/src/face_manager.h"
#include "pdf/src/style_manager.h"

namespace folivra {

ui::Future<nlohmann::json> getDefaultPropsForNewPara(Editor& editor, const AttributeSet& attributes) {
  TextAttributePtr text = attributes.text();
  if (!text) text = TextAttribute::fromJSON(nlohmann::json::object());
  const ui::Color color(attributes.color().value_or(0xFF000000));
  FacePtr face = co_await FaceManager::instance().findFaceAsync(text->face());
  // Stays -1 when the editor has no style manager.
  std::int64_t style = -1;
  if (StyleManager* styles = editor.styleManager())
    style = co_await styles->ensure(PDFTextStyle(std::move(face), text->fontSize(), color));
  co_return nlohmann::json{{"beginningStyle", style}, {"alignment", text->toJSON()["align"]}};
}

}  // namespace folivra
