#pragma once

// The texts each language must hold exactly, shared by the catalogue checks.

#include <algorithm>
#include <string_view>
#include <vector>

#include "l10n/text_key.h"

namespace folivra::l10n_test {

// A set of languages: the listed codes, or every language but the listed ones.
struct Languages {
  std::string_view codes;
  bool allBut = false;

  bool has(std::string_view code) const {
    bool listed = false;
    for (std::string_view rest = codes; !rest.empty() && !listed;) {
      std::size_t space = std::min(rest.find(' '), rest.size());
      listed = rest.substr(0, space) == code;
      rest.remove_prefix(std::min(space + 1, rest.size()));
    }
    return listed != allBut;
  }
};

constexpr Languages only(std::string_view codes) { return {codes}; }
constexpr Languages allBut(std::string_view codes) { return {codes, true}; }
constexpr Languages all() { return {"", true}; }

struct Given {
  std::string_view language;
  TextKey key;
  std::string_view text;
};

// Texts given exactly. Several keys listed together share that one text.
std::vector<Given> givenTexts();

}  // namespace folivra::l10n_test
