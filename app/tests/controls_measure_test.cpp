/*
 * Checks the measuring of widgets that are not shown, which works by putting them into an overlay
 * for a moment. The fixture builds an overlay 400 wide and keeps a context from inside it. Tests
 * start a measurement, let the fixture pump frames until the future completes, and then verify the
 * sizes and that the overlay is back to its single entry.
 */
#include <gtest/gtest.h>

#include "controls/measure.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/overlay.h"

namespace folivra {
namespace {

using ui::Size;
using ui::WidgetRef;

// An overlay 400 wide whose first entry hands out its context.
struct MeasureFixture {
  ui::WidgetTester tester{{400, 300}};
  // Set by the entry's builder during pumpWidget in the constructor, so it is ready before a test
  // body runs.
  ui::BuildContext* context = nullptr;

  MeasureFixture() {
    tester.pumpWidget(ui::Overlay({.initialEntries = {ui::OverlayEntry::create({
                                       .builder = [this](ui::BuildContext& c) -> WidgetRef {
                                         context = &c;
                                         return ui::SizedBox::shrink();
                                       },
                                   })}}));
  }
  // Allows two frames; a measurement that needs a third fails here.
  template <class T>
  T finish(ui::Future<T> future) {
    tester.pump();
    tester.pump();
    EXPECT_TRUE(future.isCompleted());
    return future.value();
  }
  ui::OverlayState& overlay() { return *ui::Overlay::of(*context); }
};

// 200 wide letters at size 14 exceed the overlay's 400 on one line, so the text tells wrapped from
// natural width.
WidgetRef longText() { return ui::Text(std::string(200, 'W'), {.style = {.fontSize = 14}}); }

TEST(MeasureTest, MeasuresSeveralInOrderWrappedAtTheOverlaysWidth) {
  MeasureFixture f;
  auto sizes = f.finish(UILayoutManager::measure(
      *f.context, {ui::SizedBox({.width = 10, .height = 20}), ui::SizedBox({.width = 30, .height = 5}),
                   ui::SizedBox({.width = 7, .height = 7}), longText()}));
  ASSERT_EQ(sizes.size(), 4u);
  EXPECT_EQ(sizes[0], (Size{10, 20}));
  EXPECT_EQ(sizes[1], (Size{30, 5}));
  EXPECT_EQ(sizes[2], (Size{7, 7}));
  EXPECT_LE(sizes[3].width, 400);  // wrapped onto several lines
  // The bound is 2 × 7 = 14, the font size, taken from the box measured just before.
  EXPECT_GT(sizes[3].height, 2 * sizes[2].height);
  EXPECT_EQ(f.overlay().entries().size(), 1u);  // the measuring entry is gone
}

TEST(MeasureTest, MeasureSizeKeepsTheNaturalWidthAndTellsItsContent) {
  MeasureFixture f;
  // Gets one entry per build of the probe, telling whether it was built for measuring.
  std::vector<bool> seen;
  auto probe = [&seen](WidgetRef child) {
    return ui::Builder({.builder = [&seen, child](ui::BuildContext& c) {
      seen.push_back(isMeasuring(c));
      return child;
    }});
  };
  Size size = f.finish(measureSize(f.overlay(), probe(longText())));
  EXPECT_GT(size.width, 400);  // one line, wider than the overlay
  EXPECT_LT(size.height, 40);
  EXPECT_EQ(f.overlay().entries().size(), 1u);
  // A single entry means that the content was built once, and as measured content.
  EXPECT_EQ(seen, std::vector<bool>{true});

  // The same probe in an ordinary tree must answer false.
  f.tester.pumpWidget(probe(ui::SizedBox::shrink()));
  EXPECT_EQ(seen.back(), false);
}

}  // namespace
}  // namespace folivra
