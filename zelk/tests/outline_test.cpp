#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "engine_harness.h"
#include "record_limits.h"
#include "second_reader.h"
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

// An outline of every kind of entry the application shows only by title and
// page: actions, colour and style, fit destinations, a zoom, a named one.
// Two pages, objects 3 and 5; the outline root is object 7.
std::filesystem::path writeRichOutline(const std::filesystem::path& file) {
  TestPdfOptions options;
  options.catalogEntries = "/Outlines 7 0 R /Names << /Dests << /Names [(chap) [5 0 R /FitV 72]] >> >>";
  options.extraObjects = {
      "<< /Type /Outlines /First 8 0 R /Last 15 0 R /Count 7 >>",
      "<< /Title (Web link) /Parent 7 0 R /Next 9 0 R /A << /S /URI /URI (https://example.com/a) >> >>",
      "<< /Title (Last page) /Parent 7 0 R /Prev 8 0 R /Next 10 0 R /A << /S /Named /N /LastPage >> >>",
      "<< /Title (Red bold) /Parent 7 0 R /Prev 9 0 R /Next 11 0 R /C [1 0 0] /F 2 /Dest [5 0 R /Fit] >>",
      "<< /Title (Fit width) /Parent 7 0 R /Prev 10 0 R /Next 12 0 R /Dest [3 0 R /FitH 500] >>",
      "<< /Title (Zoomed) /Parent 7 0 R /Prev 11 0 R /Next 14 0 R /First 13 0 R /Last 13 0 R /Count -1 "
      "/Dest [5 0 R /XYZ 100 600 2] >>",
      "<< /Title (Named) /Parent 12 0 R /Dest (chap) >>",
      "<< /Title (Remote) /Parent 7 0 R /Prev 12 0 R /Next 15 0 R "
      "/A << /S /GoToR /F (other.pdf) /D [0 /Fit] >> >>",
      "<< /Title (Rename me) /Parent 7 0 R /Prev 14 0 R /Dest [3 0 R /XYZ 0 700 null] >>",
  };
  writeTestPdf(file, {TestPage{}, TestPage{}}, options);
  return file;
}

// A saved outline as qpdf reads it: each item's own keys (all but its
// place in the tree and its title) by title, with each page named by its
// index; each /Count by title ("<root>" for the outline's own); and how
// many objects in the file look like outline items.
struct SavedOutline {
  std::map<std::string, nlohmann::ordered_json> items;
  std::map<std::string, int> counts;
  size_t itemObjects = 0;
};

SavedOutline qpdfOutline(const std::filesystem::path& file, const std::string& password = "") {
  const auto out =
      second_reader::run({"qpdf", "--password=" + password, "--json", "--json-key=qpdf", file.string()});
  const auto parsed = nlohmann::ordered_json::parse(out.out, nullptr, false);
  SavedOutline saved;
  if (parsed.is_discarded()) return saved;
  const nlohmann::ordered_json objects = parsed.value("qpdf", nlohmann::ordered_json::array()).size() > 1
                                             ? parsed["qpdf"][1]
                                             : nlohmann::ordered_json();
  const auto value = [&](const nlohmann::ordered_json& reference) -> nlohmann::ordered_json {
    if (!reference.is_string() || !reference.get<std::string>().ends_with(" R")) return reference;
    const auto found = objects.find("obj:" + reference.get<std::string>());
    return found == objects.end() ? nlohmann::ordered_json()
                                  : found->value("value", nlohmann::ordered_json());
  };
  if (!objects.is_object()) return saved;
  for (const auto& [key, object] : objects.items()) {
    const auto& dict = object.value("value", nlohmann::ordered_json());
    saved.itemObjects += dict.is_object() && dict.contains("/Title") && dict.contains("/Parent");
  }
  const auto field = [](const nlohmann::ordered_json& dict, const char* key) {
    return dict.is_object() ? dict.value(key, nlohmann::ordered_json()) : nlohmann::ordered_json();
  };
  const auto root = value(field(field(field(objects, "trailer"), "value"), "/Root"));
  std::map<std::string, int> pageIndex;
  const auto kids = value(field(value(field(root, "/Pages")), "/Kids"));
  for (size_t i = 0; kids.is_array() && i < kids.size(); ++i)
    pageIndex[kids[i].get<std::string>()] = static_cast<int>(i);
  std::set<std::string> seen;
  const std::function<void(nlohmann::ordered_json)> walk = [&](nlohmann::ordered_json reference) {
    for (; reference.is_string() && seen.insert(reference.get<std::string>()).second;) {
      const auto item = value(reference);
      if (!item.is_object()) return;
      nlohmann::ordered_json own = nlohmann::ordered_json::object();
      for (const auto& [key, entry] : item.items()) {
        if (key == "/Parent" || key == "/Prev" || key == "/Next" || key == "/First" || key == "/Last" ||
            key == "/Count" || key == "/Title") {
          continue;
        }
        own[key] = value(entry);
        if (key == "/Dest" && own[key].is_array() && !own[key].empty()) {
          own[key][0] = "page " + std::to_string(pageIndex[own[key][0].get<std::string>()]);
        }
      }
      saved.items[item.value("/Title", "")] = own;
      if (item.contains("/Count")) saved.counts[item.value("/Title", "")] = item["/Count"].get<int>();
      walk(item.value("/First", nlohmann::ordered_json()));
      reference = item.value("/Next", nlohmann::ordered_json());
    }
  };
  const auto outlines = value(field(root, "/Outlines"));
  if (outlines.is_object() && outlines.contains("/Count"))
    saved.counts["<root>"] = outlines["/Count"].get<int>();
  walk(field(outlines, "/First"));
  return saved;
}

// Saves the document over `file` appending, then in full (with a new
// password), and hands `check` each result as qpdf reads it, once qpdf
// found no fault in it.
void saveAppendingThenFull(HostConnection& connection, const std::filesystem::path& file,
                           const std::function<void(const SavedOutline&, bool full)>& check) {
  for (const bool full : {false, true}) {
    const std::string password = full ? "pw" : "";
    if (full) {
      const Json answer = connection.waitForReply(
          connection.post({{"_name", "/Document.SetPassword"}, {"password", password}}));
      ASSERT_EQ(answer.value("_success", false), true);
    }
    ASSERT_TRUE(connection.saveAs(file));
    EXPECT_EQ(second_reader::qpdfProblems(file.string(), password), "");
    check(qpdfOutline(file, password), full);
  }
}

// The entries of a tree by title, children included.
std::map<std::string, Json> entriesByTitle(const Json& entries) {
  std::map<std::string, Json> found;
  for (const Json& entry : entries) {
    found[entry["title"]] = entry;
    found.merge(entriesByTitle(entry["children"]));
  }
  return found;
}

// Renaming one entry changes that title only: every other item keeps its
// action, colour, style and destination as the file had them, through an
// appending save and a full one (a new password). The items are written as
// new objects: an appending save keeps the old ones beside them, unused, and
// a full one leaves them out.
TEST_F(Outline, EntriesWrittenBackKeepWhatTheUserDidNotChange) {
  TempFolder folder;
  const auto file = writeRichOutline(folder / "rich.pdf");
  const SavedOutline original = qpdfOutline(file);
  ASSERT_EQ(original.items.size(), 8u);
  open(file);
  Json entries = load();
  entries.back()["title"] = "Renamed";
  ASSERT_EQ(set(entries)["_success"], true);
  saveAppendingThenFull(connection, file, [&](const SavedOutline& saved, bool full) {
    std::map<std::string, nlohmann::ordered_json> expected = original.items;
    expected["u:Renamed"] = expected.extract("u:Rename me").mapped();
    EXPECT_EQ(saved.items, expected) << (full ? "full" : "appending");
    EXPECT_EQ(saved.itemObjects, full ? 8u : 16u) << (full ? "full" : "appending");
  });
}

// Two levels of items open and closed: open ones most. Two pages, objects
// 3 and 5; the outline root is object 7.
std::filesystem::path writeNestedOutline(const std::filesystem::path& file) {
  TestPdfOptions options;
  options.catalogEntries = "/Outlines 7 0 R";
  options.extraObjects = {
      "<< /Type /Outlines /First 8 0 R /Last 15 0 R /Count 7 >>",
      "<< /Title (Open part) /Parent 7 0 R /Next 13 0 R /First 9 0 R /Last 10 0 R /Count 3 /Dest [3 0 R "
      "/Fit] >>",
      "<< /Title (Closed chapter) /Parent 8 0 R /Next 10 0 R /First 11 0 R /Last 11 0 R /Count -1 >>",
      "<< /Title (Open chapter) /Parent 8 0 R /Prev 9 0 R /First 12 0 R /Last 12 0 R /Count 1 >>",
      "<< /Title (Hidden) /Parent 9 0 R >>",
      "<< /Title (Shown) /Parent 10 0 R /Dest [5 0 R /Fit] >>",
      "<< /Title (Closed part) /Parent 7 0 R /Prev 8 0 R /Next 15 0 R /First 14 0 R /Last 14 0 R /Count -1 "
      ">>",
      "<< /Title (Under closed) /Parent 13 0 R >>",
      "<< /Title (Open appendix) /Parent 7 0 R /Prev 13 0 R /First 16 0 R /Last 16 0 R /Count 1 >>",
      "<< /Title (Appendix A) /Parent 15 0 R >>",
  };
  writeTestPdf(file, {TestPage{}, TestPage{}}, options);
  return file;
}

// An edited outline opens in a reader as the file's did: an entry read
// open or closed stays so, whatever was changed around or below it, and
// any other entry with children takes what most of the document's items
// did. Each /Count is what shows below its entry once it is open, so
// readers find the right rows.
struct OpenStateCase {
  const char* name;
  std::filesystem::path (*write)(const std::filesystem::path&);
  std::function<void(Json&)> edit;
  std::map<std::string, int> counts;
};

void PrintTo(const OpenStateCase& c, std::ostream* out) { *out << c.name; }

class OutlineOpenState : public Outline, public ::testing::WithParamInterface<OpenStateCase> {};

TEST_P(OutlineOpenState, EntriesOpenOrClosedAsTheFileHadThem) {
  TempFolder folder;
  const auto file = GetParam().write(folder / "outline.pdf");
  open(file);
  Json entries = load();
  GetParam().edit(entries);
  entries.push_back(Json::parse(R"({"title": "New", "children": [{"title": "New child", "children": []}]})"));
  ASSERT_EQ(set(entries)["_success"], true);
  saveAppendingThenFull(connection, file, [&](const SavedOutline& saved, bool full) {
    EXPECT_EQ(saved.counts, GetParam().counts) << (full ? "full" : "appending");
  });
}

INSTANTIATE_TEST_SUITE_P(
    Documents, OutlineOpenState,
    ::testing::Values(
        OpenStateCase{"MostlyOpen",
                      writeNestedOutline,
                      [](Json& entries) {
                        Json& openChapter = entries[0]["children"][1];
                        openChapter["children"][0]["title"] = "Shown too";
                        openChapter["children"].push_back(entries[1]["children"][0]);
                        entries[1]["children"] = Json::array();
                      },
                      {{"u:Open part", 4},
                       {"u:Closed chapter", -1},
                       {"u:Open chapter", 2},
                       {"u:Open appendix", 1},
                       {"u:New", 1},
                       {"<root>", 10}}},
        OpenStateCase{
            "MostlyClosed",
            writeRichOutline,
            [](Json& entries) {
              entries.back()["children"].push_back({{"title", "Below"}, {"children", Json::array()}});
            },
            {{"u:Zoomed", -1}, {"u:Rename me", -1}, {"u:New", -1}, {"<root>", 8}}}),
    [](const ::testing::TestParamInfo<OpenStateCase>& info) { return std::string(info.param.name); });

// An entry the user moved, gave a page or took it from leads only where
// the user said; a copy of an entry keeps what its original keeps, as a
// new item; an "_key" naming no item read is a new entry. Undoing every
// edit writes the outline as the file had it.
TEST_F(Outline, ChangedEntriesLeadWhereTheUserSaid) {
  TempFolder folder;
  const auto file = writeRichOutline(folder / "rich.pdf");
  const SavedOutline original = qpdfOutline(file);
  open(file);
  const Json entries = load();
  std::map<std::string, Json> byTitle = entriesByTitle(entries);
  Json edited = entries;
  for (Json& entry : edited) {
    if (entry["title"] == "Fit width") entry.update({{"page", 1}, {"x", 20}, {"y", 30}});
    if (entry["title"] == "Web link") entry.update({{"page", 0}, {"x", 0}, {"y", 0}});
    if (entry["title"] == "Zoomed") entry["children"][0].erase("page");
  }
  Json copy = byTitle["Last page"];
  copy["title"] = "Copy";
  edited.push_back(copy);
  edited.push_back({{"title", "Unknown"}, {"_key", 999}, {"page", 1}, {"children", Json::array()}});
  ASSERT_EQ(set(edited)["_success"], true);
  ASSERT_TRUE(connection.saveAs(file));

  const SavedOutline saved = qpdfOutline(file);
  ASSERT_EQ(saved.items.size(), 10u);
  const auto destination = [&](const std::string& title) {
    return saved.items.at(title).value("/Dest", nlohmann::ordered_json());
  };
  EXPECT_EQ(destination("u:Fit width")[0], "page 1");
  EXPECT_EQ(destination("u:Fit width")[1], "/XYZ");
  EXPECT_EQ(destination("u:Web link")[0], "page 0");
  EXPECT_FALSE(saved.items.at("u:Web link").contains("/A"));
  EXPECT_EQ(saved.items.at("u:Named"), nlohmann::ordered_json::object());
  EXPECT_EQ(saved.items.at("u:Copy"), original.items.at("u:Last page"));
  EXPECT_EQ(saved.items.at("u:Last page"), original.items.at("u:Last page"));
  EXPECT_EQ(destination("u:Unknown")[0], "page 1");
  EXPECT_EQ(saved.items.at("u:Red bold"), original.items.at("u:Red bold"));

  // Undone: the keys of the read still name the items as read.
  ASSERT_EQ(set(entries)["_success"], true);
  ASSERT_TRUE(connection.saveAs(file));
  EXPECT_EQ(qpdfOutline(file).items, original.items);
}

// An entry the application held outside the outline while the pages were
// reorganised (cut, then pasted) comes back with the key of the read before:
// it keeps its colour, style and destination as the file had them, now on
// the page's new place, like the entries read again.
TEST_F(Outline, AnEntryHeldWhileThePagesMovedKeepsWhatItHad) {
  TempFolder folder;
  const auto file = writeRichOutline(folder / "rich.pdf");
  const SavedOutline original = qpdfOutline(file);
  open(file);
  Json entries = load();
  Json held;
  for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
    if ((*entry)["title"] != "Red bold") continue;
    held = *entry;
    entries.erase(entry);
    break;
  }
  ASSERT_EQ(held.value("page", -1), 1);
  ASSERT_EQ(set(entries)["_success"], true);
  ASSERT_EQ(
      connection.waitForReply(connection.post({{"_name", "/Document.ReorganizePages"}, {"entries", {1, 0}}}))
          .value("_success", false),
      true);
  entries = load();
  held["page"] = 0;
  entries.push_back(held);
  ASSERT_EQ(set(entries)["_success"], true);
  ASSERT_TRUE(connection.saveAs(file));
  EXPECT_EQ(second_reader::qpdfProblems(file.string()), "");

  const SavedOutline saved = qpdfOutline(file);
  nlohmann::ordered_json expected = original.items.at("u:Red bold");
  expected["/Dest"][0] = "page 0";
  EXPECT_EQ(saved.items.at("u:Red bold"), expected);
  EXPECT_EQ(saved.items.at("u:Web link"), original.items.at("u:Web link"));
}

// The clipboard carries entries between documents with their keys: a key
// read in one document names nothing in another, so a pasted entry takes
// no link or colour of an item that happens to share its place.
TEST_F(Outline, AnEntryPastedFromAnotherDocumentTakesNothingOfThisOne) {
  TempFolder folder;
  HostConnection other;
  ASSERT_TRUE(other.openDocument(writeRichOutline(folder / "other.pdf")));
  ASSERT_EQ(other.waitForLoad().value("_name", ""), "documentDimensions");
  const Json theirs = other.waitForReply(other.post({{"_name", "/Load"}, {"_handler", "OUTLINE"}}))
                          .value("data", Json::array());
  ASSERT_FALSE(theirs.empty());
  const auto file = writeRichOutline(folder / "rich.pdf");
  open(file);
  Json entries = load();
  for (const Json& their : theirs) {
    Json pasted = {{"title", "Pasted " + their["title"].get<std::string>()},
                   {"_key", their["_key"]},
                   {"children", Json::array()}};
    entries.push_back(pasted);
  }
  ASSERT_EQ(set(entries)["_success"], true);
  ASSERT_TRUE(connection.saveAs(file));
  for (const auto& [title, item] : qpdfOutline(file).items) {
    if (title.starts_with("u:Pasted")) EXPECT_EQ(item, nlohmann::ordered_json::object()) << title;
  }
}

}  // namespace
}  // namespace zelk::testing
