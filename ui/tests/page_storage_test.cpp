/*
 * Checks that a PageStorage keeps values by key in a bucket of its own for as long as it stays
 * mounted. A probe widget copies the bucket it finds during build into a pointer of the test,
 * which then reads and writes that bucket directly.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>

#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/builders.h"
#include "ui/widgets/page_storage.h"

namespace ui {
namespace {

// Reads the nearest bucket while it builds.
WidgetRef probe(PageStorageBucket** seen) {
  return Builder({.builder = [seen](BuildContext& context) -> WidgetRef {
    *seen = PageStorage::of(context);
    return SizedBox({});
  }});
}

TEST(PageStorageTest, KeepsValuesByKeyForTheNearestStorageWhileItLives) {
  WidgetTester tester{{100, 100}};
  PageStorageBucket* outer = nullptr;
  PageStorageBucket* inner = nullptr;
  // The second slot of the Column is filled either way, so switching withInner replaces the inner
  // storage while the outer one stays mounted.
  auto tree = [&](bool withInner) {
    return PageStorage({.child = Column({.children = {
                                             probe(&outer),
                                             withInner ? WidgetRef(PageStorage({.child = probe(&inner)})) : SizedBox({}),
                                         }})});
  };
  tester.pumpWidget(tree(true));
  ASSERT_TRUE(outer && inner);
  ASSERT_NE(outer, inner);
  // The same key with 3 and 7 shows that neither write reaches the other bucket.
  outer->writeState("top", 3);
  inner->writeState("top", 7);
  EXPECT_EQ(std::any_cast<int>(outer->readState("top")), 3);
  EXPECT_EQ(std::any_cast<int>(inner->readState("top")), 7);
  EXPECT_FALSE(outer->readState("other").has_value());

  // Rebuilt in place, both keep their values; an inner storage made anew
  // starts empty.
  tester.pumpWidget(tree(true));
  EXPECT_EQ(std::any_cast<int>(inner->readState("top")), 7);
  // Unmounting ends the inner bucket, so inner must not be read until the next tree has set it
  // again.
  tester.pumpWidget(tree(false));
  tester.pumpWidget(tree(true));
  EXPECT_FALSE(inner->readState("top").has_value());
  EXPECT_EQ(std::any_cast<int>(outer->readState("top")), 3);

  // Outside any storage there is no bucket.
  tester.pumpWidget(probe(&outer));
  EXPECT_EQ(outer, nullptr);
}

}  // namespace
}  // namespace ui
