/*
 * Runs the one shared FaceManager against a scripted processor and checks the font families and
 * faces it ends up with. A test serves face entries, awaits ensureLoaded(), then asks by family or
 * face name. The load asks the processor whether faces are set up, hands over the host's families
 * if they are not, and then fetches the faces. Names the load did not bring get document faces on
 * request. The manager outlives a single load, so a test that loads again must reset it first.
 */
#include <gtest/gtest.h>

#include "pdf/src/face_manager.h"
#include "tests/support/app_fixture.h"
#include "tests/support/processor_fixture.h"

namespace folivra {
namespace {

using nlohmann::json;

class FaceManagerTest : public testing::WithProcessor<testing::StartedWindow> {
 protected:
  // Looks the instance up on each call, because resetForTesting() puts an end to the manager that
  // an earlier reference named.
  static FaceManager& faces() { return FaceManager::instance(); }

  // A fresh manager loaded from these entries.
  FaceManager& loadFrom(const std::vector<json>& entries) {
    // Without the reset, a second load in one test would meet the manager that already holds the
    // first load's faces.
    FaceManager::resetForTesting();
    serveFaces(entries);
    await(faces().ensureLoaded());
    return faces();
  }

  static std::string nameOf(const FacePtr& face) { return face ? face->name() : "null"; }

  std::vector<std::string> familyNames() {
    std::vector<std::string> names;
    for (const FaceFamilyPtr& family : faces().platformFamilies()) names.push_back(family->name());
    return names;
  }

  // Counts lines, not occurrences: a line that holds the text twice counts once.
  std::size_t logCount(std::string_view text) const {
    return std::count_if(log.lines().begin(), log.lines().end(),
                         [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }
};

TEST_F(FaceManagerTest, FamiliesTakeTheirFacesByTraits) {
  loadFrom({faceEntry("Helvetica", "Helvetica"), faceEntry("Helvetica", "Helvetica-Bold", true),
            faceEntry("Arial", "Arial Bold", true), faceEntry("Arial", "Arial"), faceEntry("Arial", "Arial Italic", false, true),
            faceEntry("Arial", "Arial Bold Italic", true, true), faceEntry("Arial", "Arial Narrow"),
            faceEntry("Foo", "Foo Black Italic", true, true), faceEntry("Foo", "Foo Ultra Italic", true, true),
            faceEntry("Courier", "Courier"), faceEntry("Courier", "Courier"),  // a second plain face of that name
            faceEntry("", "X"), json{{"family", "Y"}}, json{{"family", "Z"}, {"name", 3}}});

  // Fourteen entries give five families. The three incomplete ones add none, and neither does the
  // second Courier. Arial Narrow is a plain face like Arial, whose regular slot goes to the face
  // named exactly as the family, so it gets a family of its own.
  EXPECT_EQ(familyNames(), (std::vector<std::string>{"Helvetica", "Arial", "Arial Narrow", "Foo", "Courier"}));
  FaceFamilyPtr arial = await(faces().findFamily("Arial"));
  ASSERT_NE(arial, nullptr);
  // The slots print in a fixed order, whatever the order of the entries: regular, bold, italic,
  // bold italic. Arial Bold came before Arial but still stands second.
  EXPECT_EQ(arial->toString(),
            "[Arial][false] [Arial][--],[Arial Bold][B-],[Arial Italic][-I],[Arial Bold Italic][BI]");
  EXPECT_TRUE(arial->isPlatform());
  EXPECT_EQ(arial->bold()->family(), arial);

  FaceFamilyPtr narrow = await(faces().findFamily("Arial Narrow"));
  ASSERT_NE(narrow, nullptr);
  EXPECT_TRUE(narrow->isSingleFace());
  EXPECT_TRUE(narrow->isPlatform());
  EXPECT_EQ(nameOf(narrow->regular()), "Arial Narrow");
  // The face keeps the family name its entry gave, while family() leads to the family it was
  // really put in.
  EXPECT_EQ(faces().findFace("Arial Narrow")->familyName(), "Arial");
  EXPECT_EQ(faces().findFace("Arial Narrow")->family(), narrow);

  // Only bold italic faces: no regular face; of two whose names begin with
  // the family's, the later one.
  FaceFamilyPtr foo = await(faces().findFamily("Foo"));
  EXPECT_EQ(foo->regular(), nullptr);
  EXPECT_EQ(nameOf(foo->boldItalic()), "Foo Ultra Italic");
  EXPECT_EQ(faces().findFace("Foo Black Italic")->family(), foo);  // lost its slot, kept its family

  EXPECT_EQ(logCount("Face entry is incomplete: "), 3u);
  // The second Courier cannot found a family of its own as Arial Narrow did, because its name is
  // already a family's. That is logged, and the first family stays.
  EXPECT_TRUE(logged("Family ( \"[Courier][true] [Courier][--],null,null,null\" ) exists!"));
  EXPECT_EQ(faces().defaultFace()->family()->name(), "Helvetica");
  EXPECT_EQ(faces().defaultFace(), faces().findFace("Helvetica"));
}

TEST_F(FaceManagerTest, ABoldSlotPrefersNamesThatBeginWithTheFamilyName) {
  // The first two rows hold the same pair in both orders, so neither "first wins" nor "last wins"
  // alone would pass them. The third row shows that the later face wins once both names begin with
  // the family's.
  const std::vector<std::vector<json>> orders = {
      {faceEntry("Foo", "Foo Heavy", true), faceEntry("Foo", "Heavy Foo", true)},
      {faceEntry("Foo", "Heavy Foo", true), faceEntry("Foo", "Foo Heavy", true)},
      {faceEntry("Foo", "Foo Demi", true), faceEntry("Foo", "Foo Heavy", true)},  // both begin so: the later
  };
  for (const auto& entries : orders) {
    loadFrom(entries);
    FaceFamilyPtr foo = await(faces().findFamily("Foo"));
    ASSERT_NE(foo, nullptr);
    EXPECT_EQ(nameOf(foo->bold()), "Foo Heavy") << entries.front();
  }
}

TEST_F(FaceManagerTest, TheEngineIsGivenTheSystemFamiliesUnlessItHasThemAlready) {
  host.reply("/GetAvailableFontFamilies", json{{"families", {"Noto Sans", "Noto Serif"}}});
  processorEngine.replyLater("/InitAvailableFaces");
  processorEngine.replyLater("/LoadAvailableFaces", {{"faces", json::array()}});
  // Only the boolean true spares the engine the families. A string or null counts as false, so
  // those rounds send /InitAvailableFaces once, just as a plain false does.
  for (json inited : {json(true), json(false), json("yes"), json(nullptr)}) {
    FaceManager::resetForTesting();
    processorEngine.clearReceived();
    processorEngine.replyLater("/IsAvailableFacesInited", {{"inited", inited}});
    await(faces().ensureLoaded());
    auto given = processorEngine.receivedNamed("/InitAvailableFaces");
    ASSERT_EQ(given.size(), inited == true ? 0u : 1u) << inited;
    if (!given.empty()) EXPECT_EQ(given[0]["families"], json::array({"Noto Sans", "Noto Serif"}));
    EXPECT_EQ(processorEngine.receivedNamed("/LoadAvailableFaces").at(0)["_debug"], true);
  }
  EXPECT_TRUE(logged("\"inited\" is not a boolean, taken as false"));
}

TEST_F(FaceManagerTest, UnknownNamesGetOneDocumentFaceEach) {
  loadFrom({faceEntry("Helvetica", "Helvetica")});
  // Asking for a family creates nothing. Only the face request below makes the document face, and
  // with it the family that the second findFamily() returns.
  EXPECT_EQ(await(faces().findFamily("Embedded-ABC")), nullptr);
  FacePtr first = await(faces().findFaceAsync("Embedded-ABC"));
  EXPECT_EQ(faces().findFace("Embedded-ABC"), first);
  EXPECT_EQ(first->toString(), "[Embedded-ABC][--]");
  FaceFamilyPtr family = await(faces().findFamily("Embedded-ABC"));
  ASSERT_NE(family, nullptr);
  EXPECT_EQ(first->family(), family);
  EXPECT_TRUE(family->isSingleFace());
  EXPECT_FALSE(family->isPlatform());
  // One log line for both face requests: the second was answered with the face already made.
  EXPECT_EQ(logCount("Create a document face for: \"Embedded-ABC\""), 1u);
  EXPECT_EQ(await(faces().findFamily("embedded-abc")), nullptr);  // names are exact
  EXPECT_EQ(faces().platformFamilies().size(), 1u);               // document families are not listed
}

TEST_F(FaceManagerTest, TheEmptyFamilyNameIsNoneWithoutALoad) {
  EXPECT_EQ(await(faces().findFamily("")), nullptr);
  EXPECT_EQ(faces().state(), LoadState::none);
  EXPECT_TRUE(processorEngine.received().empty());
}

TEST_F(FaceManagerTest, ALoadWithoutAnswersEndsWithDocumentFacesOnly) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
  };
  const Case cases[] = {
      {"dropped requests", [this] { await(Processor::instance().close()); }},
      {"no processor", [] { Processor::resetForTesting(); }},
  };
  for (const Case& c : cases) {
    FaceManager::resetForTesting();
    c.prepare();
    // Both lookups start before the load has ended and are not awaited, so one that never
    // completes fails the assertions below.
    ui::Future<FacePtr> helvetica = faces().findFaceAsync("Helvetica");
    ui::Future<FaceFamilyPtr> family = faces().findFamily("Helvetica");
    loop.runUntilIdle();
    ASSERT_TRUE(helvetica.isCompleted()) << c.what;
    ASSERT_TRUE(family.isCompleted()) << c.what;
    EXPECT_TRUE(faces().platformFamilies().empty()) << c.what;
    EXPECT_FALSE(helvetica.value()->family()->isPlatform()) << c.what;
    EXPECT_EQ(faces().defaultFace(), helvetica.value()) << c.what;
    // The family was asked for after the face, so it finds the family the face request made. Asked
    // alone, an unknown name gives null.
    EXPECT_EQ(family.value(), helvetica.value()->family()) << c.what;
  }
}

TEST_F(FaceManagerTest, AManagerDroppedWhileWaitingForTheEngineIgnoresTheLateReply) {
  // Each request the load waits on in turn, answered only after the manager is gone.
  const char* waitedOn[] = {"/IsAvailableFacesInited", "/InitAvailableFaces", "/LoadAvailableFaces"};
  for (const char* held : waitedOn) {
    FaceManager::resetForTesting();
    processorEngine.clearReceived();
    // The answer has to be false, or /InitAvailableFaces would not be sent and could not be the
    // request held.
    processorEngine.replyLater("/IsAvailableFacesInited", {{"inited", false}});
    processorEngine.replyLater("/InitAvailableFaces");
    processorEngine.replyLater("/LoadAvailableFaces", {{"faces", json::array()}});
    processorEngine.holdLateReplies(held);
    ui::unawaited(faces().ensureLoaded());
    loop.runUntilIdle();
    std::vector<json> pending = processorEngine.receivedNamed(held);
    ASSERT_EQ(pending.size(), 1u) << held;
    FaceManager::resetForTesting();
    std::size_t sentBefore = processorEngine.received().size();
    // One body carries the fields of both answers that have any, so it fits whichever request is
    // held.
    processorEngine.sendLateReply(held, pending[0]["_id"].get<std::int64_t>(),
                                  {{"inited", false}, {"faces", json::array()}});
    loop.runUntilIdle();
    EXPECT_EQ(processorEngine.received().size(), sentBefore) << held;  // the load went no further
  }
}

}  // namespace
}  // namespace folivra
