/*
 * Serves theme lookups and reports an extension that the found theme does not have.
 */
#include "ui/material/theme.h"

#include <stdexcept>
#include <string>

namespace ui {

const ThemeData& Theme::of(BuildContext& context) {
  if (const Theme* theme = context.dependOnInheritedWidgetOfExactType<Theme>()) return theme->data;
  // Static, so the returned reference stays valid after the call.
  static const ThemeData fallback = ThemeData::light();
  return fallback;
}

void Theme::throwMissingExtension(const char* type) {
  throw std::logic_error(std::string("the theme has no extension ") + type);
}

}  // namespace ui
