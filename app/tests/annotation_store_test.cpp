// The annotation store of a page: records decoded into kinds, new
// annotations made with the kinds' stored defaults, and those defaults.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/geometry_json.h"
#include "pdf/src/annotation/annotation_bucket.h"
#include "pdf/src/annotation/annotation_ink.h"
#include "pdf/src/annotation/annotation_prefs.h"
#include "pdf/src/annotation/annotation_signature.h"
#include "prefs.h"
#include "tests/support/element_fixture.h"

namespace folivra::testing {
namespace {

using nlohmann::json;

class AnnotationStoreTest : public ElementFixture {
 protected:
  AnnotationBucket& store(std::size_t index = 0) { return static_cast<AnnotationBucket&>(page(index).annotations()); }

  // Runs an insertion to its end: starts it, drains the loop so that the replies arrive, then
  // reads the result. Gives null when the engine refuses the insertion.
  std::shared_ptr<Annotation> create(const ElementTypePtr& kind, AnnotationBucket::CreateOptions options = {}) {
    auto made = store().createAndInsert(kind, std::move(options));
    loop.runUntilIdle();
    return made.value();
  }

  // Preference changes go to the host, while annotation messages go to the engine, so the two are
  // looked up in different places.
  std::vector<json> configUpdates() const { return host.receivedNamed("/Config.Update"); }
};

TEST_F(AnnotationStoreTest, RecordsBecomeTheirKindsAndOthersAreSkipped) {
  engine.addRecord(1, "ANNOTATION", {{"id", 1}, {"type", "Popup"}, {"rect", {0, 0, 10, 10}}});
  // An "Ink" record becomes a signature only through "@type" being "FVSignature". The next record
  // has another "@type" and stays plain ink.
  engine.addRecord(1, "ANNOTATION", {{"id", 2}, {"type", "Ink"}, {"@type", "FVSignature"}, {"rect", {0, 0, 10, 10}}});
  engine.addRecord(1, "ANNOTATION", {{"id", 3}, {"type", "Ink"}, {"@type", "Other"}, {"rect", {0, 0, 10, 10}}});
  engine.addRecord(1, "ANNOTATION", {{"id", 4}, {"type", "Widget"}});
  engine.addRecord(1, "ANNOTATION", {{"id", 5}, {"type", "Square"}, {"rect", {1, 2, 30, 40}}});
  auto loaded = store().elements();
  loop.runUntilIdle();
  std::vector<std::pair<std::int64_t, ElementTypePtr>> kinds;
  for (const auto& element : loaded.value()) kinds.emplace_back(element->id(), element->type());
  // Kinds with a class of their own are made as it, the others as the base.
  EXPECT_NE(std::dynamic_pointer_cast<AnnotationSignature>(loaded.value().at(0)), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<AnnotationInk>(loaded.value().at(1)), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<AnnotationSimple>(loaded.value().at(2)), nullptr);
  // Ids 1 and 4, the popup and the widget, are gone, and the rest keep the order of their records.
  EXPECT_EQ(kinds, (std::vector<std::pair<std::int64_t, ElementTypePtr>>{
                       {2, AnnotationTypes::signature()}, {3, AnnotationTypes::ink()}, {5, AnnotationTypes::square()}}));
  // The four numbers are left, top, right and bottom, not a width and a height: 30 and 40 are the
  // far edges.
  EXPECT_EQ(loaded.value().back()->rect(), ui::Rect::fromLTRB(1, 2, 30, 40));
}

TEST_F(AnnotationStoreTest, NewAnnotationsTakeTheirKindsDefaults) {
  Prefs::instance().setAuthor("Ada");
  const json red = AnnotationPrefs::kRed;
  const json yellow = AnnotationPrefs::kYellow;
  struct Case {
    ElementTypePtr kind;
    json expected;  // of the props sent with "/Insert", beside "type", "rect", "T" and "M"
  };
  // Each row is the complete set of remaining properties. A highlight must carry no thickness, and
  // a link nothing at all.
  const Case cases[] = {
      {AnnotationTypes::highlight(), {{"C", yellow}}},
      {AnnotationTypes::underline(), {{"C", red}}},
      // Made without a gesture, a note is placed for the text selection: none here.
      {AnnotationTypes::note(), {{"C", yellow}, {"Name", "Comment"}, {"Contents", ""}, {"@selection", false}}},
      {AnnotationTypes::square(), {{"C", red}, {"@thickness", 3.0}}},
      {AnnotationTypes::line(), {{"C", red}, {"@thickness", 3.0}}},
      {AnnotationTypes::link(), json::object()},
  };
  // Set up before the loop because creating the note asks for the selection. An answer without
  // text or rectangles leads to "@selection" being false.
  engine.replyLater("/Selection.GetDetails", json{{"details", {{"text", ""}, {"rects", json::object()}}}});
  for (const Case& c : cases) {
    engine.clearReceived();
    auto made = create(c.kind);
    ASSERT_NE(made, nullptr) << c.kind->type;
    const auto inserts = engine.receivedNamed("/Insert");
    ASSERT_EQ(inserts.size(), 1u) << c.kind->type;
    json props = inserts[0]["props"];
    EXPECT_EQ(props["type"], c.kind->type);
    EXPECT_EQ(props["T"], "Ada");
    // The date depends on when the test runs, so it only has to parse.
    EXPECT_TRUE(tryParsePDFDate(props["M"].get<std::string>())) << props["M"];
    // Once the properties checked apart or left to other tests are removed, comparing the whole
    // object also catches a property that should not have been sent.
    for (const char* key : {"type", "rect", "T", "M"}) props.erase(key);
    EXPECT_EQ(props, c.expected) << c.kind->type;
  }
}

TEST_F(AnnotationStoreTest, WithoutAPointerTheRectangleIsTheDefaultSizeOrTheOneGiven) {
  struct Case {
    const char* name;
    ElementTypePtr kind;
    std::optional<json> initialProps;
    ui::Rect expected;
  };
  // Default rectangles are centred on the origin: 100 by 100 for the square, and 100 by 60 for the
  // stamp, so its top and bottom are -30 and 30.
  const Case cases[] = {
      {"square, nothing given", AnnotationTypes::square(), std::nullopt, ui::Rect::fromLTRB(-50, -50, 50, 50)},
      {"stamp, nothing given", AnnotationTypes::stamp(), std::nullopt, ui::Rect::fromLTRB(-50, -30, 50, 30)},
      {"a rectangle given", AnnotationTypes::square(), json{{"rect", {10, 20, 110, 220}}}, ui::Rect::fromLTRB(10, 20, 110, 220)},
  };
  for (const Case& c : cases) {
    AnnotationBucket::CreateOptions options;
    options.initialProps = c.initialProps;
    auto made = create(c.kind, options);
    ASSERT_NE(made, nullptr) << c.name;
    EXPECT_EQ(made->rect(), c.expected) << c.name;
  }

  engine.clearReceived();
  // An image stamp has its own entry point. The path and the rectangle passed in must reach the
  // engine, along with the name that marks it as an image stamp.
  auto stamp = store().insertImageStamp("/tmp/picture.png", ui::Rect::fromLTRB(5, 5, 50, 50));
  loop.runUntilIdle();
  ASSERT_NE(stamp.value(), nullptr);
  const json props = engine.receivedNamed("/Insert").at(0)["props"];
  EXPECT_EQ(props["@image"], "/tmp/picture.png");
  EXPECT_EQ(props["Name"], "/FVImageStamp");
  EXPECT_EQ(rectFromJson(props["rect"]), ui::Rect::fromLTRB(5, 5, 50, 50));
}

TEST_F(AnnotationStoreTest, AnInsertionTheEngineRefusesGivesNone) {
  // Has to be set before the creation, since it applies to the next "/Insert" message. The refusal
  // must come back as a null result and leave no element in the store.
  engine.refuseNext("/Insert");
  EXPECT_EQ(create(AnnotationTypes::square()), nullptr);
  EXPECT_TRUE(store().elementsNow().empty());
}

TEST_F(AnnotationStoreTest, AStoredKindReplacesItsPresetWhole) {
  // Stored values are grouped by kind. A stored map takes the place of the kind's whole preset
  // instead of being merged into it, so the highlight loses its yellow by storing only a
  // thickness.
  host.store("annotationPrefs") = json{{"Highlight", {{"@thickness", 1.0}}}, {"Square", {{"C", 0xFF0000FFu}}}};
  AnnotationPrefs& prefs = annotationPrefs();
  // A read before loading gives null, not a built-in colour, so callers need ensureLoaded to
  // finish before they rely on a value.
  EXPECT_TRUE(prefs.getValue(*AnnotationTypes::highlight(), "C").is_null()) << "nothing before the load";
  EXPECT_FALSE(prefs.hasValue(*AnnotationTypes::highlight(), "C"));
  ui::unawaited(prefs.ensureLoaded());
  loop.runUntilIdle();
  // The stored highlight map has no colour of its own: the common red shows through.
  EXPECT_EQ(prefs.getValuesForType(*AnnotationTypes::highlight()),
            (json{{"C", AnnotationPrefs::kRed}, {"@thickness", 1.0}, {"@ending", {"None", "OpenArrow"}}}));
  EXPECT_EQ(prefs.getValue(*AnnotationTypes::square(), "C"), 0xFF0000FFu);
  // Nothing is stored for the note, so its yellow preset stays.
  EXPECT_EQ(prefs.getValue(*AnnotationTypes::note(), "C"), AnnotationPrefs::kYellow);
}

TEST_F(AnnotationStoreTest, AStoredDefaultTheEngineWouldRefuseGivesWayToTheBuiltInOne) {
  const json red = AnnotationPrefs::kRed;
  const json yellow = AnnotationPrefs::kYellow;
  // Covers a wrong type, a null, negative numbers, a thickness of 5000 and a colour of 33 bits,
  // one more than fits. The line's values are valid and must pass unchanged. The test never calls
  // ensureLoaded, so creating an annotation has to bring the stored values in by itself.
  host.store("annotationPrefs") = json{{"Square", {{"C", "blue"}, {"@thickness", -4}}},
                                       {"Circle", {{"C", 0x1FFFFFFFFull}, {"@thickness", 5000}}},
                                       {"Highlight", {{"C", -1}}},
                                       {"Ink", {{"C", nullptr}, {"@thickness", "thick"}}},
                                       {"Line", {{"C", 0xFF00FF00u}, {"@thickness", 1.5}}}};
  struct Case {
    ElementTypePtr kind;
    json expected;  // "C" and "@thickness" sent with "/Insert"
  };
  // The highlight falls back to its own yellow. That differs from a stored map with no "C" at all,
  // where the common red shows through.
  const Case cases[] = {
      {AnnotationTypes::square(), {{"C", red}, {"@thickness", 3.0}}},
      {AnnotationTypes::circle(), {{"C", red}, {"@thickness", 3.0}}},
      {AnnotationTypes::highlight(), {{"C", yellow}}},
      {AnnotationTypes::ink(), {{"C", red}, {"@thickness", 3.0}}},
      {AnnotationTypes::line(), {{"C", 0xFF00FF00u}, {"@thickness", 1.5}}},
  };
  for (const Case& c : cases) {
    engine.clearReceived();
    ASSERT_NE(create(c.kind), nullptr) << c.kind->type;
    const json props = engine.receivedNamed("/Insert").at(0)["props"];
    // Copies only the keys that were sent, so a highlight sent with a thickness would fail the
    // comparison.
    json sent = json::object();
    for (const char* key : {"C", "@thickness"})
      if (props.contains(key)) sent[key] = props[key];
    EXPECT_EQ(sent, c.expected) << c.kind->type;
  }
}

TEST_F(AnnotationStoreTest, SettingADefaultAlwaysReachesTheHostAndTouchesOnlyItsKind) {
  AnnotationPrefs& prefs = annotationPrefs();
  ui::unawaited(prefs.ensureLoaded());
  loop.runUntilIdle();
  int notified = 0;
  // Added after the load has finished, so only the two changes below are counted.
  prefs.addListener([&] { ++notified; });

  // Through the attribute set over the underline's defaults, then the same value again.
  std::unique_ptr<AttributeSet> underline = prefs.getAttributes(AnnotationTypes::underline());
  underline->setColor(0xFF00FF00u);
  loop.runUntilIdle();
  // Repeating the value is deliberate: an equal value is not filtered out, so two host updates and
  // two notifications are expected.
  prefs.setValue(*AnnotationTypes::underline(), "C", 0xFF00FF00u);
  loop.runUntilIdle();
  // The update names one kind and carries only the value that was set, not the kind's other
  // defaults.
  const json expected{{"_name", "/Config.Update"}, {"name", "annotationPrefs"}, {"key", "Underline"},
                      {"value", {{"C", 0xFF00FF00u}}}};
  std::vector<json> updates = configUpdates();
  ASSERT_EQ(updates.size(), 2u);
  for (json& update : updates) {
    // The message id is not part of what is compared.
    update.erase("_id");
    EXPECT_EQ(update, expected);
  }
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(underline->color(), 0xFF00FF00u);
  // Strikeout and underline share the same built-in red, so this would show a change leaking into
  // a common default.
  EXPECT_EQ(prefs.getValue(*AnnotationTypes::strikeout(), "C"), AnnotationPrefs::kRed);
  EXPECT_EQ(prefs.getValue(*AnnotationTypes::highlight(), "C"), AnnotationPrefs::kYellow);
}

// One update mixes both sorts of property: the colour is applied at once, while the rectangle and
// the contents keep their old values until the loop delivers the engine's reply.
TEST_F(AnnotationStoreTest, TheRectangleAndTheContentsWaitForTheEnginesReply) {
  auto square = create(AnnotationTypes::square());
  ASSERT_NE(square, nullptr);
  const ui::Rect before = square->rect();
  engine.clearReceived();
  ui::unawaited(square->updateAndCommit(json{{"rect", {0, 0, 40, 40}}, {"Contents", "hello"}, {"C", 5}}));
  // Read before the loop runs, so this and the next two checks see the state between sending and
  // the reply.
  EXPECT_EQ(square->props()["C"], 5);
  EXPECT_EQ(square->rect(), before);
  EXPECT_EQ(square->contents(), std::nullopt);
  loop.runUntilIdle();
  EXPECT_EQ(square->rect(), ui::Rect::fromLTRB(0, 0, 40, 40));
  EXPECT_EQ(square->contents(), "hello");

  // The same text again sends nothing.
  engine.clearReceived();
  // The contents already equal "hello" after the reply above, so no "/Update" may go out.
  ui::unawaited(square->setContents("hello"));
  loop.runUntilIdle();
  EXPECT_TRUE(engine.receivedNamed("/Update").empty());
}

TEST_F(AnnotationStoreTest, AuthorAndDateReadWhatTheRecordHolds) {
  struct Case {
    json props;
    std::string author;
    bool hasDate;
  };
  // A missing author reads as an empty string. A date that cannot be parsed, such as "yesterday",
  // reads as no date, just like a missing one.
  const Case cases[] = {
      {json::object(), "", false},
      {{{"T", "Ada"}, {"M", "D:20240305140709+08'00"}}, "Ada", true},
      {{{"M", "yesterday"}}, "", false},
  };
  for (const Case& c : cases) {
    // Built straight from the properties, with no insertion or loading, so the getters are tested
    // on exactly what each row holds.
    AnnotationSimple annotation(AnnotationTypes::square(), store(), c.props);
    EXPECT_EQ(annotation.author(), c.author) << c.props;
    EXPECT_EQ(annotation.dateTime().has_value(), c.hasDate) << c.props;
    EXPECT_EQ(annotation.attributes().color(), 0u) << "an absent colour is transparent black";
  }
}

}  // namespace
}  // namespace folivra::testing
