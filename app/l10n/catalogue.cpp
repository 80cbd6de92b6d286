/*
 * Looks up a text by using its key as an index into a table of member pointers.
 */
#include "l10n/catalogue.h"

#include <algorithm>

namespace folivra {
namespace {

constexpr std::string_view CatalogueTexts::*kFields[] = {
#define FOLIVRA_TEXT_KEY(member, key) &CatalogueTexts::member,
#include "l10n/text_keys.inc"
};
static_assert(std::size(kFields) == kTextKeyCount);

}  // namespace

std::string_view catalogueText(const Catalogue& catalogue, TextKey key) {
  // Needs TextKey values that count from 0 in the order of text_keys.inc; the assertion above
  // compares only the number of entries.
  return catalogue.texts.*kFields[static_cast<std::size_t>(key)];
}

bool hasAnyText(const Catalogue& catalogue) {
  return std::ranges::any_of(allTextKeys(),
                             [&](TextKey key) { return !catalogueText(catalogue, key).empty(); });
}

}  // namespace folivra
