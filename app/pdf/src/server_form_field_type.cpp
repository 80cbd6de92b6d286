/*
 * Converts the engine's field number to the enum by a range-checked cast, and the enum to text by
 * indexing a name table.
 */
#include "pdf/src/server_form_field_type.h"

#include <array>

namespace folivra {

namespace {

// Indexed by the enum's value, so order must match; its size also bounds the numbers accepted
// below.
constexpr std::array<const char*, 16> kNames{
    "UNKNOWN",      "PUSHBUTTON",     "CHECKBOX",    "RADIOBUTTON",    "COMBOBOX",      "LISTBOX",
    "TEXTFIELD",    "SIGNATURE",      "XFA",         "XFA_CHECKBOX",   "XFA_COMBOBOX",  "XFA_IMAGEFIELD",
    "XFA_LISTBOX",  "XFA_PUSHBUTTON", "XFA_SIGNATURE", "XFA_TEXTFIELD",
};

}  // namespace

ServerFormFieldType serverFormFieldTypeFromEngine(std::int64_t number) {
  if (number < 0 || number >= std::int64_t(kNames.size())) return ServerFormFieldType::UNKNOWN;
  return static_cast<ServerFormFieldType>(number);
}

std::string toString(ServerFormFieldType type) {
  return std::string("ServerFormFieldType.") + kNames.at(static_cast<std::size_t>(type));
}

}  // namespace folivra
