/*
 * Checks, over a host connection that posts JSON messages and waits for each reply, that equal
 * text styles share one index and that the list of font faces keeps its order. The style tests run
 * on a fixture that loads a small PDF first and closes it again afterwards. The face test starts
 * the engine itself and opens its own connection without a document, since the face list belongs
 * to the process.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine_harness.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

class Styles : public ::testing::Test {
 protected:
  void SetUp() override {
    ZELK_SetTesting(1);
    writeTestPdf(temp_ / "a.pdf", {{}});
    ASSERT_TRUE(connection_.openDocument(temp_ / "a.pdf"));
    connection_.waitForLoad();
  }
  void TearDown() override {
    // Wait for the reply to the close message before closing the connection, then run until the
    // closed callback has been counted, so nothing is still pending when the members are
    // destroyed.
    connection_.waitForReply(connection_.post({{"_name", "/Close"}}));
    connection_.close();
    runUntil([&] { return connection_.closedCalls() > 0; });
  }
  Json request(Json message) {
    // The message is taken by value, so the handler is added to this copy and callers leave it
    // out.
    message["_handler"] = "STYLE";
    return connection_.waitForReply(connection_.post(std::move(message)));
  }
  Json ensure(const std::string& face, double size, uint32_t fill) {
    return request({{"_name", "/Style.Ensure"}, {"faceName", face}, {"fontSize", size}, {"fillColor", fill}, {"strokeColor", 0}});
  }

  // Declared before the connection, so it is destroyed after it.
  TempFolder temp_;
  HostConnection connection_;
};

TEST_F(Styles, EqualStylesShareAnIndexAndIndexZeroIsHelvetica) {
  const Json first = ensure("Times-Roman", 14.5, 0xffff0000u);
  const Json again = ensure("Times-Roman", 14.5, 0xffff0000u);
  ASSERT_EQ(first["_success"], true) << first;
  EXPECT_EQ(first["index"], again["index"]);
  EXPECT_GT(first["index"].get<int>(), 0);
  // Each of face, size and fill makes another style.
  std::set<int> others = {first["index"].get<int>()};
  // Each variant changes one value of the first style; with the first index already in the set,
  // four distinct indexes must result, and a wrongly shared one would leave fewer.
  for (const Json& reply : {ensure("Courier", 14.5, 0xffff0000u), ensure("Times-Roman", 15, 0xffff0000u),
                            ensure("Times-Roman", 14.5, 0xff00ff00u)}) {
    others.insert(reply["index"].get<int>());
  }
  EXPECT_EQ(others.size(), 4u);
  // Black Helvetica 12 is index 0 itself.
  EXPECT_EQ(ensure("Helvetica", 12, 4278190080u)["index"], 0);

  struct Case {
    Json index;
    int code;  // 0: found
    Json style;
  };
  // Unknown numbers such as 999 and -1 give code 7, while an index of the wrong type, the string
  // "0", gives code 6.
  for (const Case& c : {Case{0, 0, {{"faceName", "Helvetica"}, {"fontSize", 12.0}, {"fillColor", 4278190080u}}},
                        Case{first["index"], 0, {{"faceName", "Times-Roman"}, {"fontSize", 14.5}, {"fillColor", 0xffff0000u}}},
                        Case{999, 7, {}}, Case{-1, 7, {}}, Case{"0", 6, {}}}) {
    SCOPED_TRACE(c.index.dump());
    const Json reply = request({{"_name", "/Style.Load"}, {"styleIndex", c.index}});
    if (c.code != 0) {
      EXPECT_EQ(reply["_errorCode"], c.code);
      continue;
    }
    // The whole object is compared, so the strokeColor that was posted must not appear in the
    // reply.
    EXPECT_EQ(reply["style"], c.style);
  }
  // Malformed styles are refused, not stored.
  EXPECT_EQ(ensure("", 12, 0)["_errorCode"], 6);
  EXPECT_EQ(ensure("Helvetica", 0, 0)["_errorCode"], 6);
  EXPECT_EQ(request({{"_name", "/Style.Ensure"}, {"faceName", "Helvetica"}, {"fontSize", 12}, {"fillColor", -1}})["_errorCode"], 6);
}

TEST(Faces, StandardFacesComeFirstAndSystemFamiliesFollowOnceInited) {
  startEngine();
  HostConnection processor;
  ASSERT_TRUE(processor.open(1, "{}"));
  auto post = [&](Json message) { return processor.waitForReply(processor.post(std::move(message))); };
  // The list belongs to the process: another test may have built it already.
  const Json before = post({{"_name", "/IsAvailableFacesInited"}});
  ASSERT_TRUE(before["inited"].is_boolean());
  // A bare string in place of a list is refused.
  EXPECT_EQ(post({{"_name", "/InitAvailableFaces"}, {"families", "Noto Sans"}})["_errorCode"], 6);

  // The unknown family must not make the call fail; it is just absent from the list checked below.
  const Json init = post({{"_name", "/InitAvailableFaces"}, {"families", {"Noto Sans", "Noto Serif", "No Such Family"}}});
  EXPECT_EQ(init["_success"], true);
  EXPECT_EQ(post({{"_name", "/IsAvailableFacesInited"}})["inited"], true);

  const Json faces = post({{"_name", "/LoadAvailableFaces"}, {"_debug", true}})["faces"];
  // Stops here if the list is short, because the checks below index the first twelve entries.
  ASSERT_GT(faces.size(), 12u);
  const char* standard[] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
                            "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
                            "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique"};
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(faces[i]["name"], standard[i]);
  EXPECT_EQ(faces[1]["bold"], true);
  EXPECT_EQ(faces[2]["italic"], true);
  // The system families follow in the order given, each with its regular
  // face named like the family and first; names are unique.
  std::vector<std::string> families;
  std::set<std::string> names;
  for (size_t i = 12; i < faces.size(); ++i) {
    const std::string family = faces[i]["family"];
    // A family is recorded whenever it differs from the previous entry's, so one whose faces were
    // scattered would appear twice and fail the comparison below.
    if (families.empty() || families.back() != family) {
      families.push_back(family);
      EXPECT_EQ(faces[i]["name"], family);
    }
  }
  for (const Json& face : faces) names.insert(face["name"].get<std::string>());
  EXPECT_EQ(families, (std::vector<std::string>{"Noto Sans", "Noto Serif"}));
  EXPECT_EQ(names.size(), faces.size());

  processor.waitForReply(processor.post({{"_name", "/Close"}}));
  processor.close();
  runUntil([&] { return processor.closedCalls() > 0; });
}

}  // namespace
}  // namespace zelk::testing
