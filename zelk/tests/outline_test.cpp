#include <gtest/gtest.h>

#include <cmath>

#include "engine_harness.h"

namespace zelk::testing {
namespace {

class Outline : public ::testing::Test {
 protected:
  void open(const std::filesystem::path& file) {
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no sample PDFs";
    ASSERT_TRUE(connection.openDocument(file));
    ASSERT_EQ(connection.waitForLoad().value("_name", ""), "documentDimensions");
  }

  Json load() {
    const Json answer = connection.waitForReply(connection.post({{"_name", "/Load"}, {"_handler", "OUTLINE"}}));
    EXPECT_EQ(answer["_success"], true);
    return answer["data"];
  }

  Json set(const Json& data) {
    return connection.waitForReply(connection.post({{"_name", "/Set"}, {"_handler", "OUTLINE"}, {"data", data}}));
  }

  int dirtyEvents() const {
    int count = 0;
    for (const Json& m : connection.messages()) count += m.value("_name", "") == "/Document.OnDirtyChanged";
    return count;
  }

  HostConnection connection;
};

// Every entry has its keys in their types; returns how many entries there are.
size_t checkEntries(const Json& entries, int pageCount) {
  EXPECT_TRUE(entries.is_array());
  size_t count = 0;
  for (const Json& entry : entries) {
    ++count;
    EXPECT_TRUE(entry["title"].is_string()) << entry;
    EXPECT_TRUE(entry.contains("children")) << entry;
    if (entry.contains("page")) {
      EXPECT_TRUE(entry["page"].is_number_integer()) << entry;
      EXPECT_GE(entry["page"], 0);
      EXPECT_LT(entry["page"], pageCount);
      EXPECT_TRUE(std::isfinite(entry["x"].get<double>()) && std::isfinite(entry["y"].get<double>())) << entry;
    }
    count += checkEntries(entry["children"], pageCount);
  }
  return count;
}

// Equal trees; coordinates within a float's rounding.
void expectSameTree(const Json& a, const Json& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i]["title"], b[i]["title"]);
    EXPECT_EQ(a[i].value("page", -1), b[i].value("page", -1)) << a[i]["title"];
    EXPECT_NEAR(a[i].value("x", 0.0), b[i].value("x", 0.0), 1e-3) << a[i]["title"];
    EXPECT_NEAR(a[i].value("y", 0.0), b[i].value("y", 0.0), 1e-3) << a[i]["title"];
    expectSameTree(a[i]["children"], b[i]["children"]);
  }
}

TEST_F(Outline, LoadReadsTheOutlineObjectsAndSetReplacesThemMarkingDirtyOnce) {
  open(kSamples / "pdflatex-outline.pdf");
  const Json original = load();
  EXPECT_EQ(checkEntries(original, 4), 9u);
  ASSERT_FALSE(original.empty());
  EXPECT_EQ(dirtyEvents(), 0);

  // The same tree written back reads back the same.
  EXPECT_EQ(set(original)["_success"], true);
  expectSameTree(load(), original);
  EXPECT_EQ(dirtyEvents(), 1);

  // A new tree: nested, an entry without destination, missing coordinates.
  const Json edited = Json::parse(R"([
    {"title": "Zweite Seite \u00fcber", "page": 1, "x": 5, "y": 103.5,
     "children": [{"title": "no target", "children": []}]},
    {"title": "top", "page": 0, "children": []}])");
  EXPECT_EQ(set(edited)["_success"], true);
  const Json loaded = load();
  Json expected = edited;
  expected[1]["x"] = 0;
  expected[1]["y"] = 0;
  expectSameTree(loaded, expected);
  EXPECT_FALSE(loaded[0]["children"][0].contains("page"));
  EXPECT_EQ(dirtyEvents(), 1);

  // An empty outline removes it.
  EXPECT_EQ(set(Json::array())["_success"], true);
  EXPECT_EQ(load(), Json::array());
}

TEST_F(Outline, MalformedTreesFailAndLeaveTheOutlineAsItWas) {
  open(kSamples / "pdflatex-outline.pdf");
  const Json original = load();
  const Json cases[] = {
      Json::object(),
      Json::parse(R"([{"title": 3, "children": []}])"),
      Json::parse(R"([{"title": "a", "page": 4, "children": []}])"),
      Json::parse(R"([{"title": "a", "page": -1, "children": []}])"),
      Json::parse(R"([{"title": "a", "page": 0.5, "children": []}])"),
      Json::parse(R"([{"title": "a", "page": 0, "x": "1", "children": []}])"),
      Json::parse(R"([{"title": "a", "children": [7]}])"),
      Json::parse(R"([{"title": "a", "children": {}}])"),
  };
  for (const Json& data : cases) {
    const Json answer = set(data);
    EXPECT_EQ(answer["_success"], false) << data;
    EXPECT_EQ(answer["_errorCode"], 6) << data;
  }
  Json deep = Json::array();
  for (int i = 0; i < 100; ++i) deep = Json::array({{{"title", "d"}, {"children", deep}}});
  EXPECT_EQ(set(deep)["_success"], false);
  expectSameTree(load(), original);
  EXPECT_EQ(dirtyEvents(), 0);
}

}  // namespace
}  // namespace zelk::testing
