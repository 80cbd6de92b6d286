#pragma once

#include <cstdint>
#include <string>

namespace folivra {

// The kind of form field the engine reports as focused, in the engine's
// numbering (0 to 15).
enum class ServerFormFieldType {
  UNKNOWN,
  PUSHBUTTON,
  CHECKBOX,
  RADIOBUTTON,
  COMBOBOX,
  LISTBOX,
  TEXTFIELD,
  SIGNATURE,
  XFA,
  XFA_CHECKBOX,
  XFA_COMBOBOX,
  XFA_IMAGEFIELD,
  XFA_LISTBOX,
  XFA_PUSHBUTTON,
  XFA_SIGNATURE,
  XFA_TEXTFIELD,
};

// The engine's number as a type; a number outside the table reads as
// UNKNOWN, so that keys stay with the document.
ServerFormFieldType serverFormFieldTypeFromEngine(std::int64_t number);
// "ServerFormFieldType.TEXTFIELD".
std::string toString(ServerFormFieldType type);

}  // namespace folivra
