#pragma once

#include <nlohmann/json.hpp>

namespace gui {

class ExtendedAttributes;
class ServiceTable;

// The application keeps small values with its documents (such as the saved
// viewport) as extended attributes. Each method takes "url" and "key"
// (strings; a missing one counts as empty) and does nothing when either is empty.

// {"value": the attribute's bytes, "" when it is absent}, or {} for an empty url or key.
nlohmann::json GetXAttr(ExtendedAttributes& attributes, const nlohmann::json& request);
// Stores "value" (a missing one counts as empty) on an existing file; {}.
nlohmann::json SetXAttr(ExtendedAttributes& attributes, const nlohmann::json& request);
nlohmann::json RemoveXAttr(ExtendedAttributes& attributes, const nlohmann::json& request);

// "/File.GetXAttr", "/File.SetXAttr" and "/File.RemoveXAttr".
void AddXAttrServices(ServiceTable& services, ExtendedAttributes& attributes);

}  // namespace gui
