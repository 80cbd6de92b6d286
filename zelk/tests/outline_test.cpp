#include <gtest/gtest.h>

#include <cmath>

#include "engine_harness.h"
#include "record_limits.h"
#include "test_pdfs.h"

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
      // Beyond what the file's numbers hold: would come back as the page's edge.
      Json::parse(R"([{"title": "a", "page": 0, "x": 1e300, "children": []}])"),
      Json::parse(R"([{"title": "a", "page": 0, "y": -1e39, "children": []}])"),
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

// Outlines of hostile files: chains that loop back, and a tree deeper than
// any real one. Reading ends, every item read once.
TEST_F(Outline, LoopingAndVeryDeepOutlinesAreReadOnce) {
  TempFolder folder;
  // One page (objects 3 and 4); the outline root is object 5.
  const auto write = [&](const std::string& name, std::vector<std::string> objects) {
    TestPdfOptions options;
    options.catalogEntries = "/Outlines 5 0 R";
    options.extraObjects = std::move(objects);
    writeTestPdf(folder / name, {TestPage{}}, options);
    return folder / name;
  };
  // 6 is its own first child, 7's /Next leads back to 6.
  const auto looping = write("looping.pdf", {"<< /First 6 0 R >>", "<< /Title (a) /First 6 0 R /Next 7 0 R >>",
                                             "<< /Title (b) /Next 6 0 R /Dest [3 0 R /XYZ 10 20 null] >>"});
  std::vector<std::string> chain = {"<< /First 6 0 R >>"};
  for (int i = 0; i < 200; ++i) chain.push_back("<< /Title (d) /First " + std::to_string(7 + i) + " 0 R >>");
  chain.push_back("<< /Title (last) >>");
  const auto deep = write("deep.pdf", chain);

  open(looping);
  const Json loops = load();
  ASSERT_EQ(loops.size(), 2u);
  EXPECT_EQ(loops[0]["title"], "a");
  EXPECT_EQ(loops[0]["children"], Json::array());
  EXPECT_EQ(loops[1]["title"], "b");
  EXPECT_EQ(checkEntries(loops, 1), 2u);

  HostConnection other;
  ASSERT_TRUE(other.openDocument(deep));
  ASSERT_EQ(other.waitForLoad().value("_name", ""), "documentDimensions");
  const Json answer = other.waitForReply(other.post({{"_name", "/Load"}, {"_handler", "OUTLINE"}}));
  size_t depth = 0;
  for (const Json* level = &answer["data"]; !level->empty(); level = &(*level)[0]["children"]) ++depth;
  EXPECT_EQ(depth, 64u);
}

// A title longer than a reply's cut is read whole; one the application
// gives back in the cut form a reply may carry keeps the whole title, and
// only a title the user changed replaces what the file holds.
TEST_F(Outline, LongTitlesAreWrittenBackWhole) {
  TempFolder folder;
  std::string title;
  for (int i = 0; title.size() < 100'000; ++i) title += std::to_string(i) + " ";
  title += "end";
  TestPdfOptions options;
  options.catalogEntries = "/Outlines 5 0 R";
  // Two entries share the long title (object 9).
  options.extraObjects = {"<< /First 6 0 R /Last 8 0 R /Count 3 >>",
                          "<< /Title 9 0 R /Parent 5 0 R /Next 7 0 R /Dest [3 0 R /XYZ 0 792 null] >>",
                          "<< /Title 9 0 R /Parent 5 0 R /Prev 6 0 R /Next 8 0 R >>",
                          "<< /Title (short) /Parent 5 0 R /Prev 7 0 R >>", "(" + title + ")"};
  writeTestPdf(folder / "titles.pdf", {TestPage{}}, options);
  open(folder / "titles.pdf");
  Json entries = load();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0]["title"], title);
  EXPECT_EQ(entries[1]["title"], title);
  entries[0]["title"] = boundedRecordText(title);
  entries[1]["title"] = "renamed " + boundedRecordText(title);
  entries[2]["title"] = "renamed";
  ASSERT_EQ(set(entries)["_success"], true);
  const Json written = load();
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0]["title"], title);
  EXPECT_EQ(written[1]["title"], "renamed " + boundedRecordText(title));
  EXPECT_EQ(written[2]["title"], "renamed");
}

}  // namespace
}  // namespace zelk::testing
