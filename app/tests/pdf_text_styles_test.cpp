/*
 * Checks how StyleManager exchanges text styles for engine indexes in both directions. ensure()
 * sends a style and receives its index, while ensureLoaded() sends an index and builds the style
 * from the reply. Both fill one cache by index, in which the first style stored stays, so callers
 * share one object. Faces come from FaceManager, which the fixture supplies with two known faces
 * before it loads the editor. The last test covers PDFTextStyle's copying alone, without an
 * engine.
 */
#include <gtest/gtest.h>

#include "pdf/src/face_manager.h"
#include "pdf/src/style_manager.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/processor_fixture.h"

namespace folivra {
namespace {

using nlohmann::json;
using StylePtr = StyleManager::StylePtr;

class StyleManagerTest : public testing::WithProcessor<testing::EditorFixture> {
 protected:
  StyleManagerTest() {
    serveFaces({faceEntry("Helvetica", "Helvetica"), faceEntry("Times", "Times-Roman")});
    loadedEditor();
  }

  StyleManager& styles() { return *editor->styleManager(); }

  std::size_t sent(const std::string& name) const { return engine.receivedNamed(name).size(); }

  // findFace() answers at once, so a test awaits FaceManager's ensureLoaded() before its first
  // call. The final true makes the style transient.
  PDFTextStyle style(const std::string& face, double size, std::uint32_t argb) {
    return PDFTextStyle(FaceManager::instance().findFace(face), size, ui::Color(argb), true);
  }
};

TEST_F(StyleManagerTest, EnsureRegistersAStyleAndKeepsTheFirstStyleOfAnIndex) {
  await(FaceManager::instance().ensureLoaded());
  engine.replyLater("/Style.Ensure", {{"index", 4}});
  EXPECT_EQ(await(styles().ensure(style("Times-Roman", 10.5, 0xFF336699))), 4);
  json request = engine.receivedNamed("/Style.Ensure").at(0);
  EXPECT_EQ(request["_handler"], "STYLE");
  EXPECT_EQ(request["faceName"], "Times-Roman");
  EXPECT_EQ(request["fontSize"], 10.5);
  // Colours travel as unsigned 32-bit numbers with alpha on top: this one is 4281558681, too large
  // for a signed int.
  EXPECT_EQ(request["fillColor"], 0xFF336699u);
  EXPECT_EQ(request["strokeColor"], 0);
  StylePtr cached = styles().cachedStyle(4);
  ASSERT_NE(cached, nullptr);
  // The style handed to ensure() was transient; the one in the cache is not.
  EXPECT_FALSE(cached->isTransient());
  EXPECT_EQ(cached->toString(), "Times-Roman/10.5");

  // The same index for another colour leaves the cached style alone.
  EXPECT_EQ(await(styles().ensure(style("Times-Roman", 10.5, 0xFFFF0000))), 4);
  EXPECT_EQ(styles().cachedStyle(4), cached);
  EXPECT_EQ(cached->color(), ui::Color(0xFF336699));

  // A refusal, an index that is a string and a missing index all give -1.
  for (json reply : {json{{"_success", false}, {"_errorCode", 8}}, json{{"index", "5"}}, json::object()}) {
    engine.replyLater("/Style.Ensure", reply);
    EXPECT_EQ(await(styles().ensure(style("Helvetica", 12, 0xFF000000))), -1) << reply;
  }
  EXPECT_TRUE(logged("/Style.Ensure failed: "));
}

TEST_F(StyleManagerTest, EnsureLoadedReadsTheEnginesStyle) {
  struct Case {
    json style;  // the reply's "style"; null for a reply without it
    const char* face;  // null: no style
    double size;
    std::uint32_t color;
    bool platformFace;
  };
  // Only "faceName" is required. A missing size or a colour that is no number becomes 0, and
  // 4278190080 is 0xFF000000. A face outside the served list still gives a style, but its family
  // is not a platform one.
  const Case cases[] = {
      {{{"faceName", "Times-Roman"}, {"fontSize", 9}, {"fillColor", 4278190080u}}, "Times-Roman", 9, 0xFF000000, true},
      {{{"faceName", "Helvetica"}, {"fillColor", "red"}}, "Helvetica", 0, 0, true},
      {{{"faceName", "ABCDEF+Minion"}, {"fontSize", 11.5}, {"fillColor", 0x80FF0000}}, "ABCDEF+Minion", 11.5, 0x80FF0000, false},
      {{{"fontSize", 9}}, nullptr, 0, 0, false},
      {json(nullptr), nullptr, 0, 0, false},
  };
  // A new index for each case, so no style cached by an earlier one can answer.
  std::int64_t index = 1;
  for (const Case& c : cases) {
    json reply = c.style.is_null() ? json::object() : json{{"style", c.style}};
    engine.replyLater("/Style.Load", reply);
    StylePtr loaded = await(styles().ensureLoaded(index));
    EXPECT_EQ(engine.receivedNamed("/Style.Load").back()["styleIndex"], index);
    EXPECT_EQ(engine.receivedNamed("/Style.Load").back()["_handler"], "STYLE");
    if (!c.face) {
      EXPECT_EQ(loaded, nullptr) << c.style;
      EXPECT_EQ(styles().cachedStyle(index), nullptr);
    } else {
      ASSERT_NE(loaded, nullptr) << c.style;
      EXPECT_EQ(loaded->face()->name(), c.face);
      EXPECT_EQ(loaded->face()->family()->isPlatform(), c.platformFace);
      EXPECT_EQ(loaded->fontSize(), c.size);
      EXPECT_EQ(loaded->color(), ui::Color(c.color));
      EXPECT_FALSE(loaded->isTransient());
      EXPECT_EQ(await(styles().ensureLoaded(index)), loaded);  // cached: not asked again
    }
    ++index;
  }
  // One request per case, although the three cases with a face ask twice: the second call is
  // answered from the cache.
  EXPECT_EQ(sent("/Style.Load"), std::size(cases));
  EXPECT_TRUE(logged("/Style.Load 4 failed: "));

  engine.replyLater("/Style.Load", {{"_success", false}, {"_errorCode", 7}});
  EXPECT_EQ(await(styles().ensureLoaded(99)), nullptr);
  // -1 is what ensure() gives on failure; it leads to no style and no request.
  EXPECT_EQ(await(styles().ensureLoaded(-1)), nullptr);
  EXPECT_EQ(sent("/Style.Load"), std::size(cases) + 1);  // none for -1
}

TEST_F(StyleManagerTest, TwoLoadsOfOneIndexShareTheFirstStyleCached) {
  engine.holdLateReplies("/Style.Load");
  ui::Future<StylePtr> first = styles().ensureLoaded(3);
  ui::Future<StylePtr> second = styles().ensureLoaded(3);
  loop.runUntilIdle();
  auto requests = engine.receivedNamed("/Style.Load");
  // A load under way is not shared: both calls ask the engine, as neither finds a cached style.
  ASSERT_EQ(requests.size(), 2u);
  // The second request is answered first, so Times-Roman is cached. The later Helvetica reply for
  // the same index is discarded, and both futures give the cached style.
  engine.sendLateReply("/Style.Load", requests[1]["_id"], {{"style", {{"faceName", "Times-Roman"}, {"fontSize", 8}}}});
  loop.runUntilIdle();
  engine.sendLateReply("/Style.Load", requests[0]["_id"], {{"style", {{"faceName", "Helvetica"}, {"fontSize", 8}}}});
  StylePtr a = await(first);
  StylePtr b = await(second);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->face()->name(), "Times-Roman");
  EXPECT_EQ(styles().cachedStyle(3), a);
}

TEST(PDFTextStyleTest, CopyWithReplacesOnlyTheGivenValues) {
  auto face = std::make_shared<Face>("Courier", "Courier", false, false);
  auto other = std::make_shared<Face>("Times-Bold", "Times", true, false);
  PDFTextStyle transient(face, 12, ui::Color(0xFF112233), true);
  PDFTextStyle same = transient.copyWith();
  EXPECT_EQ(same.face(), transient.face());
  EXPECT_EQ(same.fontSize(), 12);
  // A copy is not transient even when nothing was replaced and its source was.
  EXPECT_FALSE(same.isTransient());
  PDFTextStyle changed = transient.copyWith(other, 7.25, ui::Color(0xFF000000));
  EXPECT_EQ(changed.toString(), "Times-Bold/7.25");
  EXPECT_EQ(changed.color(), ui::Color(0xFF000000));
  EXPECT_EQ(transient.copyWith(std::nullopt, 9).face(), face);
}

}  // namespace
}  // namespace folivra
