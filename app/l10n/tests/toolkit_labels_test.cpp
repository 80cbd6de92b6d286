// The toolkit's text selection toolbar names the four clipboard commands as
// the language's own menus name them; only the letter case may differ, as
// toolbar labels are written in sentence case.

#include <gtest/gtest.h>

#include "l10n/catalogue.h"
#include "test_languages.h"
#include "ui/material/material_localizations.h"

namespace folivra {
namespace {

using ToolkitLabels = l10n_test::PerLanguageTest;

TEST_P(ToolkitLabels, NameTheClipboardCommandsAsTheMenusDo) {
  const Catalogue& catalogue = *GetParam().catalogue;
  const auto labels = ui::MaterialLocalizations::forLocale(l10n_test::localeOf(GetParam().code));
  const std::pair<TextKey, const std::string&> pairs[] = {
      {TextKey::cut, labels.cutButtonLabel},
      {TextKey::copy, labels.copyButtonLabel},
      {TextKey::paste, labels.pasteButtonLabel},
      {TextKey::selectAll, labels.selectAllButtonLabel},
  };
  for (const auto& [key, label] : pairs) {
    EXPECT_EQ(l10n_test::caseFolded(label), l10n_test::caseFolded(catalogueText(catalogue, key))) << textKeyName(key);
  }
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, ToolkitLabels, ::testing::ValuesIn(l10n_test::kTestLanguages),
                         l10n_test::languageTestName);

}  // namespace
}  // namespace folivra
