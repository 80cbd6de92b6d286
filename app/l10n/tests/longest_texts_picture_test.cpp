// A picture per language of its twenty widest texts, drawn by the toolkit's
// text painter at the size of the menus, to look at after a translation
// changes: l10n_longest_texts_<language>.png in the build folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "l10n/catalogue.h"
#include "l10n/text_direction.h"
#include "test_languages.h"
#include "test_paths.h"
#include "ui/painting/text_painter.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"

namespace folivra {
namespace {

constexpr double kMenuFontSize = 13;
constexpr int kShown = 20;
constexpr double kMargin = 12;

struct Measured {
  std::string text;
  ui::Size size;
};

// The language's texts, each once, widest first.
std::vector<Measured> widestTexts(const Catalogue& catalogue) {
  std::vector<Measured> measured;
  for (std::string_view text : l10n_test::allTextsOf(catalogue)) {
    if (std::ranges::any_of(measured, [&](const Measured& m) { return m.text == text; })) continue;
    ui::TextPainter painter(ui::TextSpan{.text = std::string(text), .style = {.fontSize = kMenuFontSize}});
    painter.layout();
    measured.push_back({std::string(text), painter.size()});
  }
  std::ranges::stable_sort(measured, std::ranges::greater{}, [](const Measured& m) { return m.size.width; });
  measured.resize(std::min<std::size_t>(measured.size(), kShown));
  return measured;
}

using LongestTextsPicture = l10n_test::PerLanguageTest;

TEST_P(LongestTextsPicture, ShowsEachOnOneLine) {
  std::vector<Measured> texts = widestTexts(*GetParam().catalogue);
  ASSERT_EQ(texts.size(), std::size_t(kShown));
  double height = 2 * kMargin;
  ui::Widgets rows;
  for (const Measured& m : texts) {
    height += m.size.height;
    rows.push_back(ui::Text(m.text, {.style = {.color = ui::Colors::black, .fontSize = kMenuFontSize}}));
  }
  // One pixel to spare, so that rounding cannot wrap the widest text.
  ui::WidgetTester tester(ui::Size{texts.front().size.width + 2 * kMargin + 1, height});
  tester.pumpWidget(ui::Directionality({
      .textDirection = textDirectionOf(l10n_test::localeOf(GetParam().code)),
      .child = ui::Padding({
          .padding = ui::EdgeInsets::all(kMargin),
          .child = ui::Column({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = rows}),
      }),
  }));
  // Laid out as measured: no text wraps or is cut in the picture.
  for (const Measured& m : texts) {
    EXPECT_NEAR(tester.getSize(ui::find::text(m.text)).height, m.size.height, 0.5) << m.text;
  }
  std::string code(GetParam().code);
  ASSERT_TRUE(tester.saveImage(std::string(test_paths::buildDir()) + "/l10n_longest_texts_" + code + ".png"));
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, LongestTextsPicture, ::testing::ValuesIn(l10n_test::kTestLanguages),
                         l10n_test::languageTestName);

}  // namespace
}  // namespace folivra
