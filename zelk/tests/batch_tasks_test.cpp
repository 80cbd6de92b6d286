/*
 * Runs merge, split and compress tasks from end to end: a test posts a start request, gets a reply
 * with a task id or an error code, waits for the task's end event and then reads the written PDF
 * back. The fixture holds the connection and a folder with two small files whose page widths tell
 * their pages apart. Messages pile up in the connection and waiting for a task picks its own out
 * by id, so tasks may overlap and be waited for one after the other. Outputs are judged by page
 * widths, by rendering them beside their source, or through qpdf and poppler, whose checks are
 * skipped where the tools are missing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <set>

#include "common/utf8_check.h"
#include "engine_harness.h"
#include "second_reader.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

namespace fs = std::filesystem;

// Also stands for the whole sample set: the fixture skips its tests when this file is absent.
const auto kPasswordFile = kSamples / "libreoffice-writer-password.pdf";
// One-page forms: the first with the values "Alice" and "Bob" and no /DA,
// the second with fields "Name", "Check" and "Submit".
const auto kForm = kSamples / "libreoffice-form.pdf";
const auto kLatexForm = kSamples / "pdflatex-forms.pdf";

// A file whose page i is 100 + i points wide, so outputs show which pages
// they took in which order.
void writeNumberedPages(const fs::path& file, int pages) {
  std::vector<TestPage> list;
  for (int i = 0; i < pages; ++i) {
    TestPage page;
    page.width = 100.0 + i;
    page.height = 200;
    list.push_back(page);
  }
  writeTestPdf(file, list);
}

// Takes page numbers counted from 0 and gives the widths writeNumberedPages gave them: {4, 0}
// becomes 104, 100. Small whole numbers are exact as doubles, so the tests may compare for
// equality.
std::vector<double> widths(std::initializer_list<int> pages) {
  std::vector<double> result;
  for (const int page : pages) result.push_back(100.0 + page);
  return result;
}

// Draws every page of both files (opened with `password`) and gives the
// largest mean difference of a page's samples, 0 to 255; 255 when the
// files do not open or differ in pages.
double largestPageDifference(const fs::path& a, const fs::path& b, const std::string& password = "") {
  ZELKRaster* first = ZELK_RasterOpen(a.c_str(), password.c_str(), nullptr);
  ZELKRaster* second = ZELK_RasterOpen(b.c_str(), password.c_str(), nullptr);
  // The worst value stands until both files are open with equal page counts, so a file that cannot
  // be opened fails each tolerance check instead of passing as unchanged.
  double largest = 255;
  if (first && second && ZELK_RasterPageCount(first) == ZELK_RasterPageCount(second)) {
    largest = 0;
    constexpr int kWidth = 200, kHeight = 260;
    // Four bytes a pixel, rows packed without padding, hence the stride of kWidth * 4 below. Both
    // buffers are reused for each page.
    std::vector<uint8_t> one(kWidth * kHeight * 4), two(one.size());
    for (int page = 0; page < ZELK_RasterPageCount(first); ++page) {
      // The pages are drawn at one fixed size whatever their own, so the buffers match sample by
      // sample. A page that fails to draw ends the loop with 255, replacing what earlier pages
      // gave.
      if (ZELK_RasterRenderPage(first, page, kWidth, kHeight, -1, one.data(), kWidth * 4) != 0 ||
          ZELK_RasterRenderPage(second, page, kWidth, kHeight, -1, two.data(), kWidth * 4) != 0) {
        largest = 255;
        break;
      }
      double sum = 0;
      // The bytes are promoted to int before the subtraction, so 10 - 20 gives -10 and then 10,
      // with no wrap to 246.
      for (size_t i = 0; i < one.size(); ++i) sum += std::abs(one[i] - two[i]);
      // The mean is taken per page and the worst page counts: one spoilt page in a long file is
      // not averaged away by good ones.
      largest = std::max(largest, sum / static_cast<double>(one.size()));
    }
  }
  ZELK_RasterClose(first);
  ZELK_RasterClose(second);
  return largest;
}

// True for the three messages a running task sends, whichever task they belong to; the reply to a
// start is not among them. The names, "OnCancled" included, are compared as the messages spell
// them. A message without a name counts as no event.
bool isTaskEvent(const Json& message) {
  const std::string name = message.value("_name", "");
  return name == "/Task.OnProgress" || name == "/Task.OnFinished" || name == "/Task.OnCancled";
}
// A task ends by finishing, which covers failure too, or by being cancelled. Reads "_name"
// directly, so it is for messages that have one.
bool isEndEvent(const Json& message) {
  return message["_name"] == "/Task.OnFinished" || message["_name"] == "/Task.OnCancled";
}

// Each test gets a folder and a connection of its own, so outputs, messages and task events of one
// test do not show up in the counts of another.
class BatchTasks : public ::testing::Test {
 protected:
  // A skip or a failed assertion here keeps the test body from running, so the tests may rely on
  // an open connection and on both numbered files.
  void SetUp() override {
    if (!fs::exists(kPasswordFile)) GTEST_SKIP() << "no sample PDFs";
    ASSERT_TRUE(processor_.open(1, "{}"));
    writeNumberedPages(temp_ / "five.pdf", 5);
    writeNumberedPages(temp_ / "three.pdf", 3);
  }

  // Sends the request as a task start and waits for its reply, not for the task. An accepted start
  // has "_success" true and the "taskId" that runToEnd needs; a refused one has "_errorCode" and
  // no id.
  Json start(Json request) {
    request["_name"] = "/Task.Start";
    return processor_.waitForReply(processor_.post(std::move(request)));
  }
  // Everything of the task, in arrival order, once its end event came;
  // checks the order rules each task must keep.
  std::vector<Json> runToEnd(int64_t taskId) {
    // Filters the whole message list anew at each call, since messages keep coming while the test
    // waits. Start replies are let through the first condition and then matched by id, so the
    // reply to another task's start is dropped.
    const auto ofTask = [&] {
      std::vector<Json> events;
      for (const Json& message : processor_.messages()) {
        if (message.value("taskId", int64_t{-1}) == taskId || message.value("_name", "") == "RE:/Task.Start") {
          if (isTaskEvent(message) || message["taskId"] == taskId) events.push_back(message);
        }
      }
      return events;
    };
    // An EXPECT, so when the end event does not come in time the events so far are still collected
    // and checked, which shows how far the task got.
    EXPECT_TRUE(runUntil([&] {
      const auto events = ofTask();
      return !events.empty() && isEndEvent(events.back());
    }));
    // Gives messages still under way a chance to arrive before the list is taken again; otherwise
    // an event sent wrongly after the end, or a second end event, would go unseen.
    runPending();
    const auto events = ofTask();
    // The fatal assertions live in a function of their own because they need one that returns
    // void, while this one returns the events.
    checkOrder(events, taskId);
    return events;
  }
  // The rules for one task: first the start reply, then progress that does not fall, then exactly
  // one end event and nothing of the task after it.
  static void checkOrder(const std::vector<Json>& events, int64_t taskId) {
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front()["_name"], "RE:/Task.Start") << "the reply comes before any event";
    // Below a first report of 0, so that one passes.
    double last = -1;
    int ends = 0;
    // Starts after the reply at index 0, whose name is checked above.
    for (size_t i = 1; i < events.size(); ++i) {
      EXPECT_TRUE(events[i]["taskId"].is_number_integer());
      EXPECT_EQ(events[i]["taskId"], taskId);
      if (events[i]["_name"] == "/Task.OnProgress") {
        EXPECT_EQ(ends, 0) << "nothing follows the end event";
        // Equal values may follow each other; a step back fails.
        EXPECT_GE(events[i]["progress"].get<double>(), last);
        last = events[i]["progress"].get<double>();
      } else {
        // Whatever is not progress counts as an end, so an unexpected message carrying this task's
        // id pushes the count past one.
        ++ends;
      }
    }
    EXPECT_EQ(ends, 1);
  }
  // Counts the events of all tasks since the connection opened. Tests compare the count before and
  // after a step, or with 0, to show that nothing was sent.
  int taskEvents() const {
    int count = 0;
    for (const Json& message : processor_.messages()) count += isTaskEvent(message) ? 1 : 0;
    return count;
  }

  // Declared before the connection and so destroyed after it: the connection is gone before the
  // folder its tasks write to.
  TempFolder temp_;
  HostConnection processor_;
};

TEST_F(BatchTasks, MergeTakesPagesInTheOrderAsked) {
  const auto output = temp_ / "merged.pdf";
  const Json reply = start({{"taskType", "Merge"},
                            {"entries", {{{"url", (temp_ / "five.pdf").string()}, {"password", ""}, {"indexes", {4, 0, 4, 2}}},
                                         {{"url", "file://" + (temp_ / "three.pdf").string()}, {"password", ""}},
                                         {{"url", (temp_ / "five.pdf").string()}, {"indexes", {1}}}}},
                            {"output", output.string()}});
  // Fatal, because without an accepted start there is no task id to wait for.
  ASSERT_EQ(reply["_success"], true);
  const auto events = runToEnd(reply["taskId"]);
  EXPECT_EQ(events.back()["_name"], "/Task.OnFinished");
  EXPECT_EQ(events.back()["_success"], true);
  EXPECT_EQ(events.back()["output"], output.string());
  EXPECT_FALSE(events.back().contains("_error"));
  // The reply, three reports and the end event make five; more reports are fine.
  EXPECT_GE(events.size(), 1u + 3u + 1u) << "a progress report per input file";
  EXPECT_EQ(pageWidths(output), widths({4, 0, 4, 2, 0, 1, 2, 1}));
}

// Ranges count from 0 and leave out their end: {0, 3} takes pages 0, 1 and 2, and {4, 5} takes
// page 4 alone. They may overlap or repeat, and each still gets a file, numbered from 1 in the
// order of the ranges. The folder does not exist beforehand; the task makes it.
TEST_F(BatchTasks, SplitWritesOneFilePerRangeIntoANewFolder) {
  const auto folder = temp_ / "parts";
  const Json reply = start({{"taskType", "Split"}, {"url", (temp_ / "five.pdf").string()}, {"password", ""},
                            {"output", folder.string()}, {"ranges", {{0, 3}, {2, 5}, {2, 5}, {4, 5}}}});
  ASSERT_EQ(reply["_success"], true);
  const auto events = runToEnd(reply["taskId"]);
  EXPECT_EQ(events.back()["_success"], true);
  EXPECT_GE(events.size(), 1u + 4u + 1u) << "a progress report per range";
  EXPECT_EQ(pageWidths(folder / "five-1.pdf"), widths({0, 1, 2}));
  EXPECT_EQ(pageWidths(folder / "five-2.pdf"), widths({2, 3, 4}));
  EXPECT_EQ(pageWidths(folder / "five-3.pdf"), widths({2, 3, 4}));
  EXPECT_EQ(pageWidths(folder / "five-4.pdf"), widths({4}));
  // The iterator also lists names that start with a dot, so a count of four rules out leftover
  // temporary files as well as extra parts.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4);
}

// A source whose name is near the 255-byte limit still splits: the parts'
// names are cut at a whole character, and every part reads.
TEST_F(BatchTasks, SplitOfASourceWithALongNameNamesItsPartsWithinTheLimit) {
  // The name labels the case and its output folder; the stem is the source's file name without
  // ".pdf".
  struct Case {
    std::string name;
    std::string stem;
  };
  std::string cjk;
  for (int i = 0; i < 83; ++i) cjk += "\u65e5";  // three bytes each: 249
  // With ".pdf" the first name is 251 + 4 = 255 bytes, right at the limit, and the second 249 + 4
  // = 253. In the second a cut at an arbitrary byte would fall inside a character two times out of
  // three.
  const Case cases[] = {{"latin", std::string(251, 'S')}, {"three-byte characters", cjk}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto source = temp_ / (c.stem + ".pdf");
    fs::copy_file(temp_ / "five.pdf", source);
    // A folder for each case, since a split into an existing folder is refused.
    const auto folder = temp_ / ("parts of " + c.name);
    const Json reply = start({{"taskType", "Split"},
                              {"url", source.string()},
                              {"password", ""},
                              {"output", folder.string()},
                              {"ranges", {{0, 2}, {2, 5}}}});
    ASSERT_EQ(reply["_success"], true);
    const auto events = runToEnd(reply["taskId"]);
    ASSERT_EQ(events.back()["_success"], true) << events.back().dump();
    std::set<std::string> names;
    for (const auto& part : fs::directory_iterator(folder)) names.insert(part.path().filename().string());
    // Two names left in a set also show that the cut did not take away the numbers that tell the
    // parts apart.
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& name : names) {
      EXPECT_LE(name.size(), 215u) << "room for a number saving adds";
      EXPECT_TRUE(folivra::isValidUtf8(name)) << name;
      // What stands before the last hyphen must be the beginning of the source's stem. The stems
      // hold no hyphen themselves, so the last one is the one before the part's number.
      EXPECT_TRUE(c.stem.starts_with(name.substr(0, name.rfind('-'))));
    }
    // The name checks above need no tools, so a machine without them still runs those; here just
    // the page counts are left out.
    if (second_reader::missingTools().empty()) {
      std::multiset<int> pages;
      for (const std::string& name : names)
        pages.insert(second_reader::popplerPageCount((folder / name).string()));
      // Ranges {0, 2} and {2, 5} give two and three pages. A multiset makes the comparison
      // independent of which name belongs to which part.
      EXPECT_EQ(pages, (std::multiset<int>{2, 3}));
    }
  }
}

// The /AcroForm dictionary of a file as qpdf reads it, its /DR and the
// fonts in that resolved: names "/N", strings "u:text".
Json qpdfFormDictionary(const fs::path& file) {
  const QpdfObjects objects(file);
  // An entry may be stored directly or as a reference to another object. The form, its /DR and its
  // /Font are each resolved, so callers can index into them without knowing how the file was
  // written.
  Json form = objects.value(objects.root()["/AcroForm"]);
  if (form.contains("/DR")) form["/DR"] = objects.value(form["/DR"]);
  // Without a /DR the lookup adds a null member, and contains() on null is false, so the function
  // returns without touching fonts.
  if (form["/DR"].contains("/Font")) form["/DR"]["/Font"] = objects.value(form["/DR"]["/Font"]);
  return form;
}

// Form pages of other files keep their fields, values and appearances in
// the output; a field copied where the output has one of its name already
// is renamed, and a page taken twice gets widgets and fields of its own.
TEST_F(BatchTasks, MergedFormsKeepTheirFieldsAndValues) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << "missing " << second_reader::missingTools();
  const auto five = temp_ / "five.pdf";
  // The entries go into the request as they are; the pages say what each page of the output is
  // expected to hold, so their number is also the expected page count.
  struct Case {
    std::string name;
    Json entries;
    std::vector<fs::path> pages;  // each output page's source, empty for one without a form
  };
  // Both form files have one page, so an entry without indexes adds one. The first expected page
  // is a form in each case, which the name check below relies on.
  const Case cases[] = {
      {"a form and a file without one", {{{"url", kForm.string()}}, {{"url", five.string()}, {"indexes", {0}}}},
       {kForm, {}}},
      {"two forms", {{{"url", kForm.string()}}, {{"url", kLatexForm.string()}}}, {kForm, kLatexForm}},
      {"one form twice", {{{"url", kLatexForm.string()}}, {{"url", kLatexForm.string()}}}, {kLatexForm, kLatexForm}},
      // Its fields carry fonts of their own, under the names the first
      // copy's fonts have in the output's form.
      {"one form with fonts of its fields twice",
       {{{"url", kForm.string()}}, {{"url", kForm.string()}}},
       {kForm, kForm}},
      {"a page taken twice", {{{"url", kForm.string()}, {"indexes", {0, 0}}}}, {kForm, kForm}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The outputs are named after the cases, and the checks after the loop open "one form
    // twice.pdf" and "two forms.pdf". Renaming either case means changing those checks too.
    const auto output = temp_ / (c.name + ".pdf");
    const Json reply = start({{"taskType", "Merge"}, {"entries", c.entries}, {"output", output.string()}});
    ASSERT_EQ(reply["_success"], true);
    ASSERT_EQ(runToEnd(reply["taskId"]).back()["_success"], true);
    EXPECT_EQ(second_reader::qpdfProblems(output.string()), "");
    ASSERT_EQ(second_reader::popplerPageCount(output.string()), static_cast<int>(c.pages.size()));
    const auto widgets = qpdfFormWidgets(output);
    for (size_t i = 0; i < c.pages.size(); ++i) {
      const int page = static_cast<int>(i) + 1;
      // Page numbers of widgets count from 1. The expected values are read from page 1 of the
      // source, the one page it has; a page from a file without a form must have none.
      EXPECT_EQ(valuesOnPage(widgets, page), c.pages[i].empty() ? std::vector<std::string>{}
                                                                : valuesOnPage(qpdfFormWidgets(c.pages[i]), 1))
          << page;
    }
    // An empty text means no sharing. When a page is taken twice, a shared widget or field would
    // make an edit on one copy change the other.
    EXPECT_EQ(sharedAcrossPages(widgets), "");
    // The first copy keeps the names of its form.
    std::multiset<std::string> firstNames, sourceNames;
    for (const FormWidget& widget : widgets) {
      if (widget.page == 1) firstNames.insert(widget.name);
    }
    // Multisets, so that a name carried by several widgets has to appear as often in the output as
    // in the source.
    for (const FormWidget& widget : qpdfFormWidgets(c.pages[0])) sourceNames.insert(widget.name);
    EXPECT_EQ(firstNames, sourceNames);
    // Readers draw the values from the copied appearances.
    for (size_t i = 0; i < c.pages.size(); ++i) {
      // The text looked for is that of one sample, so pages from the other form are passed over.
      if (c.pages[i] != kForm) continue;
      const std::string text = second_reader::popplerText(output.string(), static_cast<int>(i) + 1);
      EXPECT_NE(text.find("Alice"), std::string::npos) << text;
      EXPECT_NE(text.find("Bob"), std::string::npos) << text;
    }
  }
  // The second copy of the form stands on page 2. Its names were taken by page 1, so each gets
  // "_2" added: "Name" becomes "Name_2".
  std::multiset<std::string> renamed;
  for (const FormWidget& widget : qpdfFormWidgets(temp_ / "one form twice.pdf")) {
    if (widget.page == 2) renamed.insert(widget.name);
  }
  EXPECT_EQ(renamed, (std::multiset<std::string>{"Name_2", "Check_2", "Submit_2"}));
  // The output's form takes the default appearance, fonts and request for
  // appearances of the forms its fields came from.
  const Json form = qpdfFormDictionary(temp_ / "two forms.pdf");
  EXPECT_EQ(form.value("/DA", Json()), "u:/Helv 10 Tf 0 g") << form;
  EXPECT_EQ(form.value("/NeedAppearances", Json()), true) << form;
  std::set<std::string> fonts;
  for (const auto& [name, font] : form["/DR"]["/Font"].items()) fonts.insert(name);
  // Compared as a whole set: a font lost from either form fails, and so does one added twice under
  // a second name.
  EXPECT_EQ(fonts, (std::set<std::string>{"/F1", "/F2", "/F3", "/F4", "/F5", "/Helv", "/ZaDb"})) << form;
}

// A field's actions stay behind: a reset button naming a field of a page
// not taken, or a field going to such a page, would bring that page along.
// A font another form names alike joins under a name of its own, which the
// copied field's default appearance uses.
TEST_F(BatchTasks, MergedFieldsBringNoPagesNotTakenAndKeepTheirFonts) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << "missing " << second_reader::missingTools();
  // The references written below follow the numbering of the test file: pages are objects 3, 5 and
  // so on, and the extra objects come after the last page. With two pages the extras start at 7,
  // with one page at 5. Adding a page or an extra object shifts these numbers.
  const std::string widget = "/Type /Annot /Subtype /Widget /Rect [72 700 300 720] ";
  const auto withActions = temp_ / "actions.pdf";
  // Page 1 holds text field "a" and a reset button, page 2 field "b". Two paths lead from page 1
  // to page 2: the action of "a" goes to object 5, the page itself, and the button names object 9,
  // the field on it.
  writeTestPdf(withActions,
               {{.annots = {"7 0 R", "8 0 R"}},
                {.content = "BT /F1 24 Tf 72 650 Td (NOTTAKEN) Tj ET", .annots = {"9 0 R"},
                 .resources = kHelveticaResources}},
               {.catalogEntries = "/AcroForm << /Fields [7 0 R 8 0 R 9 0 R] /DR << /Font << /F1 10 0 R >> >> >>",
                .extraObjects = {"<< " + widget + "/FT /Tx /T (a) /V (va) /DA (/F1 10 Tf 0 g) /P 3 0 R "
                                 "/AA << /Fo << /S /GoTo /D [5 0 R /Fit] >> >> >>",
                                 "<< " + widget + "/FT /Btn /Ff 65536 /T (reset) /P 3 0 R "
                                 "/A << /S /ResetForm /Fields [9 0 R] >> >>",
                                 "<< " + widget + "/FT /Tx /T (b) /V (vb) /P 5 0 R >>",
                                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}});
  const auto courier = temp_ / "courier.pdf";
  // Uses the font name /F1 like the first file, but for Courier. The two spaces after the name in
  // /DA are deliberate: the last check shows that they survive the renaming.
  writeTestPdf(courier, {{.annots = {"5 0 R"}}},
               {.catalogEntries = "/AcroForm << /Fields [5 0 R] /DR << /Font << /F1 6 0 R >> >> >>",
                .extraObjects = {"<< " + widget + "/FT /Tx /T (c) /V (vc) /DA (/F1  12 Tf 0 g) /P 3 0 R >>",
                                 "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"}});
  const auto output = temp_ / "merged.pdf";
  // Takes page 1 of the first file and the single page of the second, so page 2 and its field "b"
  // must stay out.
  const Json reply = start({{"taskType", "Merge"},
                            {"entries", {{{"url", withActions.string()}, {"indexes", {0}}}, {{"url", courier.string()}}}},
                            {"output", output.string()}});
  ASSERT_EQ(reply["_success"], true);
  ASSERT_EQ(runToEnd(reply["taskId"]).back()["_success"], true);
  EXPECT_EQ(second_reader::qpdfProblems(output.string()), "");
  // One page from each file. A page dragged in by an action would raise the number even if the
  // reader's page list did not show it.
  EXPECT_EQ(pageObjects(output), 2);
  std::map<std::string, std::string> values, objects;
  for (const FormWidget& field : qpdfFormWidgets(output)) {
    values[field.name] = field.value;
    objects[field.name] = field.object;
  }
  // No "b", whose page was not taken. The button stays as a field, without a value.
  EXPECT_EQ(values, (std::map<std::string, std::string>{{"a", "u:va"}, {"c", "u:vc"}, {"reset", ""}}));

  const QpdfObjects stored(output);
  const auto value = [&](const Json& reference) { return stored.value(reference); };
  const Json fonts = value(qpdfFormDictionary(output)["/DR"]["/Font"]);
  // Follows a default appearance to the font it draws with: the name after the "u:" mark is looked
  // up in the output's form fonts, and the font's /BaseFont is given. This is what matters to a
  // reader, whatever the font is called.
  const auto fontOf = [&](const std::string& appearance) {
    const std::string name = appearance.substr(2, appearance.find(' ') - 2);  // "u:/F1 10 Tf" -> "/F1"
    return value(fonts.value(name, Json())).value("/BaseFont", Json());
  };
  // Both fields asked for /F1 in their own files. In the output they must still reach different
  // fonts, which works only if one of the two names was changed along with the field using it.
  EXPECT_EQ(fontOf(value(objects["a"]).value("/DA", "")), "/Helvetica");
  EXPECT_EQ(fontOf(value(objects["c"]).value("/DA", "")), "/Courier");
  // Only the name changes.
  EXPECT_EQ(value(objects["c"]).value("/DA", ""), "u:/F1_2  12 Tf 0 g");
}

// Links lead to the pages they led to where those were taken too, named
// destinations included, in every output that takes them; the rest lead
// nowhere, and no link or reply brings a page not taken into the output.
TEST_F(BatchTasks, LinksLeadToThePagesTakenAndBringNoOthers) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << "missing " << second_reader::missingTools();
  // The /NM text identifies the link in the output, where object numbers differ; the expected
  // targets below are keyed by it, with "u:" in front.
  const auto link = [](const std::string& name, const std::string& target) {
    return "<< /Type /Annot /Subtype /Link /Rect [72 72 144 90] /NM (" + name + ") " + target + " >>";
  };
  const auto linked = temp_ / "linked.pdf";
  // Three pages, objects 3, 5 and 7, then extras 9 and 10. Page 1 points at page 3 in several
  // ways: by reference, by name, by the index 2 counted from 0, and with a coordinate kept in
  // object 10, which holds 700. Other links go to page 2, to a field on page 3 and to a name that
  // does not exist. Page 3 links back to page 1.
  writeTestPdf(linked,
               {{.annots = {link("explicit", "/Dest [7 0 R /XYZ 0 700 0]"), link("named", "/A << /S /GoTo /D (third) >>"),
                            link("byIndex", "/Dest [2 /Fit]"), link("notTaken", "/Dest [5 0 R /Fit]"),
                            link("reset", "/A << /S /ResetForm /Fields [9 0 R] >>"),
                            link("indirect", "/Dest [7 0 R /XYZ 0 10 0 R 0]"), link("unknown", "/Dest (nowhere)")}},
                {.content = "BT /F1 24 Tf 72 650 Td (NOTTAKEN) Tj ET", .resources = kHelveticaResources},
                {.annots = {"9 0 R", link("back", "/Dest [3 0 R /Fit]")}}},
               {.catalogEntries = "/Names << /Dests << /Names [(third) [7 0 R /XYZ 0 500 0]] >> >> "
                                  "/AcroForm << /Fields [9 0 R] >>",
                .extraObjects = {"<< /Type /Annot /Subtype /Widget /Rect [72 700 300 720] /FT /Tx /T (field) "
                                 "/V (value) /P 7 0 R >>",
                                 "700"}});
  // A reply to a note of the last page, in a file whose pages name no /Type.
  const auto untyped = temp_ / "untyped.pdf";
  // The note on page 1 answers object 9, which names page 3 as its page; from a page the tree
  // leads on to all others. Copying along those references would bring in the middle page with its
  // marker text.
  writeTestPdf(untyped,
               {{.annots = {"<< /Type /Annot /Subtype /Text /Rect [72 72 90 90] /IRT 9 0 R >>"}},
                {.content = "BT /F1 24 Tf 72 650 Td (NOTTAKEN) Tj ET", .resources = kHelveticaResources},
                {.annots = {"9 0 R"}}},
               {.extraObjects = {"<< /Type /Annot /Subtype /Text /Rect [72 72 90 90] /P 7 0 R >>"},
                .untypedPages = true});
  // A fatal assertion leaves just this lambda, so after a failed run the test goes on to check the
  // outputs.
  const auto run = [&](const Json& request) {
    const Json reply = start(request);
    ASSERT_EQ(reply["_success"], true);
    ASSERT_EQ(runToEnd(reply["taskId"]).back()["_success"], true);
  };
  // Leaves out the middle page, so the source's third page becomes page 2 of the output.
  run({{"taskType", "Merge"},
       {"entries", {{{"url", linked.string()}, {"indexes", {0, 2}}}}},
       {"output", (temp_ / "merged.pdf").string()}});
  // Overlapping parts: each reads the source's links anew.
  run({{"taskType", "Split"}, {"url", linked.string()}, {"output", (temp_ / "parts").string()}, {"ranges", {{0, 1}, {0, 3}}}});
  run({{"taskType", "Merge"}, {"entries", {{{"url", untyped.string()}, {"indexes", {0}}}}},
       {"output", (temp_ / "reply.pdf").string()}});

  // Maps a link's name to "page /view", pages counted from 1 in the output, or to nothing for a
  // link that leads nowhere. A link of a page not taken must be absent from the map.
  struct Case {
    fs::path output;
    std::map<std::string, std::string> targets;
  };
  // The same link changes its target with the pages taken: "explicit" leads to page 2 in the merge
  // of pages 0 and 2, nowhere in the part with page 0 alone, and to page 3 in the part with all
  // three. "back" is missing from the first part because its page is. "notTaken" leads somewhere
  // only in the part that has the middle page.
  const std::vector<Case> cases = {
      {temp_ / "merged.pdf",
       {{"u:explicit", "2 /XYZ 0 700 0"}, {"u:named", "2 /XYZ 0 500 0"}, {"u:byIndex", "2 /Fit"}, {"u:notTaken", ""},
        {"u:reset", ""}, {"u:indirect", "2 /XYZ 0 700 0"}, {"u:unknown", ""}, {"u:back", "1 /Fit"}}},
      {temp_ / "parts" / "linked-1.pdf",
       {{"u:explicit", ""}, {"u:named", ""}, {"u:byIndex", ""}, {"u:notTaken", ""}, {"u:reset", ""},
        {"u:indirect", ""}, {"u:unknown", ""}}},
      {temp_ / "parts" / "linked-2.pdf",
       {{"u:explicit", "3 /XYZ 0 700 0"}, {"u:named", "3 /XYZ 0 500 0"}, {"u:byIndex", "3 /Fit"},
        {"u:notTaken", "2 /Fit"}, {"u:reset", ""}, {"u:indirect", "3 /XYZ 0 700 0"}, {"u:unknown", ""},
        {"u:back", "1 /Fit"}}},
      {temp_ / "reply.pdf", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output.filename());
    EXPECT_EQ(second_reader::qpdfProblems(c.output.string()), "");
    EXPECT_EQ(qpdfLinkTargets(c.output), c.targets);
    // What the file stores, pages not taken included.
    const auto stored = second_reader::run({"qpdf", "--qdf", "--object-streams=disable", c.output.string(), "-"});
    // The one output that includes the middle page must contain its text. This also shows that the
    // search would find the text in the others.
    const bool tookAll = c.output.filename() == "linked-2.pdf";
    EXPECT_EQ(stored.out.find("NOTTAKEN") != std::string::npos, tookAll);
  }
}

// Each part of a split keeps the fields of its pages, also where two parts
// take the same page.
TEST_F(BatchTasks, SplitPartsKeepTheirFormFields) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << "missing " << second_reader::missingTools();
  const auto folder = temp_ / "parts";
  // Two equal ranges over the single page, so both parts copy the same fields from one open
  // source. The second must come out as complete as the first.
  const Json reply = start({{"taskType", "Split"}, {"url", kForm.string()}, {"output", folder.string()},
                            {"ranges", {{0, 1}, {0, 1}}}});
  ASSERT_EQ(reply["_success"], true);
  ASSERT_EQ(runToEnd(reply["taskId"]).back()["_success"], true);
  for (const char* part : {"libreoffice-form-1.pdf", "libreoffice-form-2.pdf"}) {
    SCOPED_TRACE(part);
    EXPECT_EQ(second_reader::qpdfProblems((folder / part).string()), "");
    const auto widgets = qpdfFormWidgets(folder / part);
    // The count catches a field that was lost or doubled even when the values on the page agree.
    EXPECT_EQ(widgets.size(), qpdfFormWidgets(kForm).size());
    EXPECT_EQ(valuesOnPage(widgets, 1), valuesOnPage(qpdfFormWidgets(kForm), 1));
    EXPECT_NE(second_reader::popplerText((folder / part).string(), 1).find("Alice"), std::string::npos);
  }
}

// References to objects a file does not have (left by a producer, or lost
// from a file cut short) name nothing to readers; the pages holding them
// still copy, the references left out.
TEST_F(BatchTasks, PagesReferringToObjectsTheFileLacksStillCopy) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << "missing " << second_reader::missingTools();
  const auto source = temp_ / "dangling.pdf";
  // Holds three such references in different places: a font among the resources, the /Popup inside
  // an annotation, and an entry of the annotation list itself. The numbers are far above those of
  // the objects in so small a file.
  TestPage page;
  page.content = "BT /F1 24 Tf 72 700 Td (Kept) Tj ET";
  page.resources =
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> /F9 9999 0 R >> >>";
  page.annots = {"<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] /C [1 0 0] /Popup 9998 0 R >>",
                 "9997 0 R"};
  // The page is written twice, so the split can give each part one.
  writeTestPdf(source, {page, page});
  const auto folder = temp_ / "parts";
  // Both kinds of task run on the same source, as each has to cope with the references when
  // copying.
  const struct {
    std::string name;
    Json request;
    std::vector<fs::path> outputs;
  } cases[] = {
      {"merged",
       {{"taskType", "Merge"},
        {"entries", {{{"url", source.string()}}, {{"url", (temp_ / "five.pdf").string()}, {"indexes", {0}}}}},
        {"output", (temp_ / "merged.pdf").string()}},
       {temp_ / "merged.pdf"}},
      {"split",
       {{"taskType", "Split"},
        {"url", source.string()},
        {"output", folder.string()},
        {"ranges", {{0, 1}, {1, 2}}}},
       {folder / "dangling-1.pdf", folder / "dangling-2.pdf"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Json reply = start(c.request);
    ASSERT_EQ(reply["_success"], true);
    const Json end = runToEnd(reply["taskId"]).back();
    ASSERT_EQ(end["_success"], true) << end.value("_error", "");
    for (const fs::path& output : c.outputs) {
      EXPECT_EQ(second_reader::qpdfProblems(output.string()), "");
      // Page 1 of each output comes from the source with the missing objects, the merge included,
      // where that file is the first entry.
      EXPECT_NE(second_reader::popplerText(output.string(), 1).find("Kept"), std::string::npos);
    }
  }
  // Two pages of the source and one of five.pdf.
  EXPECT_EQ(second_reader::popplerPageCount((temp_ / "merged.pdf").string()), 3);
}

// A failure after an accepted start is reported by the end event: it is named as finished, not
// cancelled, with "_success" false, the output path and a reason in "_error".
TEST_F(BatchTasks, AWriteThatFailsEndsTheTaskAsAFailure) {
  // A folder where the output should go: the start passes, the write fails.
  const auto output = temp_ / "taken";
  fs::create_directory(output);
  const Json reply = start({{"taskType", "Merge"}, {"entries", {{{"url", (temp_ / "five.pdf").string()}}}},
                            {"output", output.string()}});
  ASSERT_EQ(reply["_success"], true);
  const Json end = runToEnd(reply["taskId"]).back();
  EXPECT_EQ(end["_name"], "/Task.OnFinished");
  EXPECT_EQ(end["_success"], false);
  EXPECT_EQ(end["output"], output.string());
  EXPECT_TRUE(end["_error"].is_string() && !end["_error"].get<std::string>().empty());
  // The folder in the way must survive; a task that cleans up after a failure may remove only what
  // it made itself.
  EXPECT_TRUE(fs::is_directory(output));
  // Temporary files are recognised by a leading dot. The iterator does not list "." and "..", so
  // they cannot trip the check.
  for (const auto& entry : fs::directory_iterator(temp_ / ".")) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << "a temporary file stayed behind";
  }
}

// Bad requests are turned down in the reply itself, before a task exists. Code 2 goes with a
// missing input, 4 with a wrong password and 6 with the other cases.
TEST_F(BatchTasks, RefusedStartsWriteNothingAndSendNoEvent) {
  fs::create_directory(temp_ / "existing");
  // The temporary stream closes at the end of the statement, so the file is complete before a task
  // looks at the folder.
  std::ofstream(temp_ / "existing" / "keep.txt") << "mine";
  const Json five = {{"url", (temp_ / "five.pdf").string()}, {"password", ""}};
  struct Case {
    std::string name;
    Json request;
    int code;
  };
  // five.pdf has pages 0 to 4, so index 5 and range end 6 are the first values outside, and {2, 2}
  // holds no page. The huge numbers sit at the edges of 64 bits: 18446744073709551615 read as
  // signed would turn into -1. Output names may repeat because no case writes one. In the case
  // with ranges of text, the triple also keeps the JSON a list: braces holding only pairs that
  // begin with text would become an object.
  const std::vector<Case> cases = {
      {"unknown type", {{"taskType", "Shuffle"}, {"url", (temp_ / "five.pdf").string()}, {"output", (temp_ / "a.pdf").string()}}, 6},
      {"missing input", {{"taskType", "Merge"}, {"entries", {{{"url", (temp_ / "absent.pdf").string()}}}}, {"output", (temp_ / "b.pdf").string()}}, 2},
      {"wrong password", {{"taskType", "Merge"}, {"entries", {{{"url", kPasswordFile.string()}, {"password", "nope"}}}}, {"output", (temp_ / "c.pdf").string()}}, 4},
      {"no output folder", {{"taskType", "Merge"}, {"entries", {five}}, {"output", (temp_ / "absent" / "d.pdf").string()}}, 6},
      {"index outside", {{"taskType", "Merge"}, {"entries", {{{"url", (temp_ / "five.pdf").string()}, {"indexes", {5}}}}}, {"output", (temp_ / "e.pdf").string()}}, 6},
      {"existing split folder", {{"taskType", "Split"}, {"url", (temp_ / "five.pdf").string()}, {"output", (temp_ / "existing").string()}, {"ranges", {{0, 1}}}}, 6},
      {"empty range", {{"taskType", "Split"}, {"url", (temp_ / "five.pdf").string()}, {"output", (temp_ / "f").string()}, {"ranges", {{2, 2}}}}, 6},
      {"range outside", {{"taskType", "Split"}, {"url", (temp_ / "five.pdf").string()}, {"output", (temp_ / "g").string()}, {"ranges", {{0, 6}}}}, 6},
      {"negative index", {{"taskType", "Merge"}, {"entries", {{{"url", (temp_ / "five.pdf").string()}, {"indexes", {-1}}}}}, {"output", (temp_ / "h.pdf").string()}}, 6},
      {"index beyond 64 bits signed", {{"taskType", "Merge"}, {"entries", {{{"url", (temp_ / "five.pdf").string()}, {"indexes", {18446744073709551615ull}}}}}, {"output", (temp_ / "h.pdf").string()}}, 6},
      {"index not an integer", {{"taskType", "Merge"}, {"entries", {{{"url", (temp_ / "five.pdf").string()}, {"indexes", {1.5}}}}}, {"output", (temp_ / "h.pdf").string()}}, 6},
      {"entries not a list", {{"taskType", "Merge"}, {"entries", "five.pdf"}, {"output", (temp_ / "h.pdf").string()}}, 6},
      {"url not text", {{"taskType", "Merge"}, {"entries", {{{"url", 5}}}}, {"output", (temp_ / "h.pdf").string()}}, 6},
      {"type not text", {{"taskType", 5}, {"url", (temp_ / "five.pdf").string()}, {"output", (temp_ / "h.pdf").string()}}, 6},
      {"huge range", {{"taskType", "Split"}, {"url", (temp_ / "five.pdf").string()}, {"output", (temp_ / "i").string()}, {"ranges", {{0, 9223372036854775807ll}}}}, 6},
      {"negative range", {{"taskType", "Split"}, {"url", (temp_ / "five.pdf").string()}, {"output", (temp_ / "i").string()}, {"ranges", {{-9223372036854775807ll, 2}}}}, 6},
      {"range not two integers", {{"taskType", "Split"}, {"url", (temp_ / "five.pdf").string()}, {"output", (temp_ / "i").string()}, {"ranges", {{"0", "1"}, {0, 1, 2}}}}, 6},
      {"compress of a missing input", {{"taskType", "Compress"}, {"url", (temp_ / "absent.pdf").string()}, {"output", (temp_ / "j.pdf").string()}, {"quality", 0.6}}, 2},
      {"compress with a wrong password", {{"taskType", "Compress"}, {"url", kPasswordFile.string()}, {"password", "nope"}, {"output", (temp_ / "j.pdf").string()}, {"quality", 0.6}}, 4},
      {"compress without output folder", {{"taskType", "Compress"}, {"url", (temp_ / "five.pdf").string()}, {"output", (temp_ / "absent" / "j.pdf").string()}, {"quality", 0.6}}, 6},
      {"compress without quality", {{"taskType", "Compress"}, {"url", (temp_ / "five.pdf").string()}, {"output", (temp_ / "j.pdf").string()}}, 6},
      {"compress at quality 0", {{"taskType", "Compress"}, {"url", (temp_ / "five.pdf").string()}, {"output", (temp_ / "j.pdf").string()}, {"quality", 0}}, 6},
      {"compress above quality 1", {{"taskType", "Compress"}, {"url", (temp_ / "five.pdf").string()}, {"output", (temp_ / "j.pdf").string()}, {"quality", 1.5}}, 6},
      {"compress with quality as text", {{"taskType", "Compress"}, {"url", (temp_ / "five.pdf").string()}, {"output", (temp_ / "j.pdf").string()}, {"quality", "0.6"}}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json reply = start(c.request);
    EXPECT_EQ(reply["_success"], false);
    EXPECT_EQ(reply["_errorCode"], c.code);
    // No id means there is nothing a caller could wait for or cancel.
    EXPECT_FALSE(reply.contains("taskId"));
  }
  // Lets late messages arrive first, or a count of 0 would prove little.
  runPending();
  EXPECT_EQ(taskEvents(), 0);
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(temp_ / ".")) left.push_back(entry.path().filename().string());
  // The order in which a directory is listed is not defined, so the names are sorted before they
  // are compared. What may be left is the two numbered files and the folder made here with its
  // file.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"existing", "five.pdf", "keep.txt", "three.pdf"}));
}

// A refused merge names the input it could not read, wherever it stands.
TEST_F(BatchTasks, ARefusedMergeNamesTheInputItCouldNotRead) {
  // The name ends in ".pdf", so it is the content and not the name that has to give it away.
  const auto fake = temp_ / "notes.pdf";
  std::ofstream(fake) << "plain text, not a PDF\n";
  const Json five = {{"url", (temp_ / "five.pdf").string()}};
  // The unreadable input stands first in one case and second in the others, so an error that
  // blames the first entry regardless would fail.
  const struct {
    std::string name;
    Json entries;
    fs::path named;
  } cases[] = {
      {"a text file after a good one", {five, {{"url", fake.string()}}}, fake},
      {"a missing file first", {{{"url", (temp_ / "absent.pdf").string()}}, five}, temp_ / "absent.pdf"},
      {"a wrong password", {five, {{"url", kPasswordFile.string()}, {"password", "nope"}}}, kPasswordFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Json reply = start({{"taskType", "Merge"}, {"entries", c.entries}, {"output", (temp_ / "out.pdf").string()}});
    ASSERT_EQ(reply["_success"], false);
    const std::string error = reply["_error"];
    // The text is the path, a colon and a space, then the reason; the + 2 in the next check counts
    // those two characters.
    EXPECT_TRUE(error.starts_with(c.named.string() + ": ")) << error;
    EXPECT_GT(error.size(), c.named.string().size() + 2) << "the reason follows the name";
  }
}

TEST_F(BatchTasks, CompressedSamplesAreSmallerAndLookAlike) {
  // Lower qualities lose more: the tiny pictures of imagemagick-images.pdf
  // fill the page, so each lost detail shows large.
  const struct {
    std::string file;
    double quality;
    double tolerance;  // mean sample difference of the most changed page
  } cases[] = {{"cmyk-image.pdf", 0.6, 2}, {"imagemagick-images.pdf", 0.8, 6}, {"imagemagick-images.pdf", 0.2, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " at " + std::to_string(c.quality));
    // One path for all cases: from the second on, the task replaces the output of the case before.
    const auto output = temp_ / "small.pdf";
    const Json reply = start({{"taskType", "Compress"}, {"url", (kSamples / c.file).string()}, {"password", ""},
                              {"output", output.string()}, {"quality", c.quality}});
    ASSERT_EQ(reply["_success"], true);
    const Json end = runToEnd(reply["taskId"]).back();
    EXPECT_EQ(end["_name"], "/Task.OnFinished");
    EXPECT_EQ(end["_success"], true);
    EXPECT_EQ(end["output"], output.string());
    // Strictly smaller, as these files hold images to gain from; a file without any is allowed to
    // stay at its size in the test after this one.
    EXPECT_LT(fs::file_size(output), fs::file_size(kSamples / c.file));
    EXPECT_LT(largestPageDifference(kSamples / c.file, output), c.tolerance);
  }
}

TEST_F(BatchTasks, CompressNeverMakesAFileLarger) {
  // Text and fonts only: nothing to gain beyond what the file already is.
  const auto input = kSamples / "pdflatex-4-pages.pdf";
  const auto output = temp_ / "latex.pdf";
  const Json reply = start({{"taskType", "Compress"}, {"url", input.string()}, {"output", output.string()}, {"quality", 0.9}});
  ASSERT_EQ(reply["_success"], true);
  EXPECT_EQ(runToEnd(reply["taskId"]).back()["_success"], true);
  // Equal sizes pass, since the output may be the input's own bytes.
  EXPECT_LE(fs::file_size(output), fs::file_size(input));
  EXPECT_LT(largestPageDifference(input, output), 1.0);
}

TEST_F(BatchTasks, CompressKeepsTheFilesPassword) {
  // Photos protected here: re-encoded images must come out encrypted too.
  writePhotoFile(temp_ / "photos.pdf", {}, {2.0, 2.0});
  const auto photos = temp_ / "protected-photos.pdf";
  // The connection itself makes the protected copy. Fatal, since the second case needs that file.
  ASSERT_EQ(processor_.waitForReply(processor_.post({{"_name", "/SetPassword"}, {"url", (temp_ / "photos.pdf").string()},
                                                     {"password", ""}, {"newPassword", "s3cret"},
                                                     {"output", photos.string()}}))["_success"],
            true);
  const struct {
    fs::path input;
    std::string password;
    double tolerance;
  } cases[] = {{kPasswordFile, "openpassword", 1}, {photos, "s3cret", 6}};
  // Both cases write to the same path, and the size check after the loop needs the output of the
  // second. Their order therefore matters.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.filename().string());
    const auto output = temp_ / "protected.pdf";
    const Json reply = start({{"taskType", "Compress"}, {"url", c.input.string()}, {"password", c.password},
                              {"output", output.string()}, {"quality", 0.6}});
    ASSERT_EQ(reply["_success"], true);
    EXPECT_EQ(runToEnd(reply["taskId"]).back()["_success"], true);
    int code = 0;
    // Opening without a password must fail, and with the code for a wrong password; starting from
    // 0 shows that the call set it. The comparison after it opens the output with the original
    // password, and would give 255 if that no longer worked.
    EXPECT_EQ(ZELK_RasterOpen(output.c_str(), "", &code), nullptr);
    EXPECT_EQ(code, 4);
    EXPECT_LT(largestPageDifference(c.input, output, c.password), c.tolerance);
  }
  EXPECT_LT(fs::file_size(temp_ / "protected.pdf"), fs::file_size(photos));
}

TEST_F(BatchTasks, CompressShrinksAPhotoFileFourfoldAndKeepsOneBitMasks) {
  const auto input = temp_ / "photos.pdf";
  // Sixty photos drawn two inches wide, and one stencil, a one-bit mask.
  writePhotoFile(input, {.stencil = true}, std::vector<double>(60, 2.0));  // 200 dpi
  const auto output = temp_ / "photos-small.pdf";
  const Json reply = start({{"taskType", "Compress"}, {"url", input.string()}, {"output", output.string()}, {"quality", 0.6}});
  ASSERT_EQ(reply["_success"], true);
  EXPECT_EQ(runToEnd(reply["taskId"]).back()["_success"], true);
  // The output is multiplied rather than the input divided, so no rounding of whole numbers
  // loosens the limit.
  EXPECT_LE(fs::file_size(output) * 4, fs::file_size(input));
  EXPECT_LT(largestPageDifference(input, output), 6.0);
  int stencils = 0;
  for (const StoredImage& image : storedImages(output)) {
    if (!image.stencil) continue;
    ++stencils;
    // The mask keeps its width of 64 samples and is not stored as DCTDecode, which is JPEG: that
    // format has no one-bit samples and would blur the hard edges.
    EXPECT_EQ(image.width, 64);
    EXPECT_NE(image.filter, "DCTDecode");
  }
  // Without this count, a mask that was dropped or turned into an ordinary image would pass the
  // loop unnoticed.
  EXPECT_EQ(stencils, 1);
}

TEST_F(BatchTasks, CompressShrinksColourImagesDrawnAboveTheLimitToIt) {
  const struct {
    std::string name;
    double quality;
    Photo photo;
    std::vector<double> inches;
    int width;  // of the image afterwards
  } cases[] = {
      {"200 dpi at low quality", 0.2, {}, {2.0}, 300},
      {"200 dpi at medium quality", 0.6, {}, {2.0}, 400},
      {"400 dpi at medium quality", 0.6, {}, {1.0}, 300},
      {"drawn at 400 and 200 dpi: the larger drawing counts", 0.6, {.shared = true}, {1.0, 2.0}, 400},
      {"grey at 400 dpi", 0.2, {.components = 1}, {1.0}, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto input = temp_ / "photo.pdf";
    const auto output = temp_ / "photo-small.pdf";
    writePhotoFile(input, c.photo, c.inches);
    const Json reply = start({{"taskType", "Compress"}, {"url", input.string()}, {"output", output.string()}, {"quality", c.quality}});
    ASSERT_EQ(reply["_success"], true);
    EXPECT_EQ(runToEnd(reply["taskId"]).back()["_success"], true);
    const auto images = storedImages(output);
    // Guards the loop below, which would pass without checking anything if no image were left.
    ASSERT_FALSE(images.empty());
    for (const StoredImage& image : images) {
      EXPECT_EQ(image.width, c.width);
      // The proportions stay at 4 to 3: 300 goes with 225, 400 with 300.
      EXPECT_EQ(image.height, c.width * 3 / 4);
      EXPECT_EQ(image.filter, "DCTDecode");
    }
  }
}

TEST_F(BatchTasks, ANewOutputGetsTheModeOfAnyNewFileAndAReplacedOneKeepsItsOwn) {
  writePhotoFile(temp_ / "photos.pdf", {}, {2.0});
  // Re-encoded and packed, or the input's own bytes when nothing is gained;
  // a new file may be read and written by all, less what the process's
  // mask withholds.
  const auto mode = [](int bits) { return static_cast<fs::perms>(bits); };
  // Without a mode in "existing" the output is new, and the expected mode is 0666 less the mask:
  // 022 gives 0644, 027 gives 0640, 002 gives 0664. The last case has a file of mode 0600 in
  // place, which must stay 0600 although the mask would allow more.
  const struct {
    fs::path input;
    mode_t mask;
    std::optional<fs::perms> existing;  // of a file at the output before
    fs::perms expected;
  } cases[] = {{temp_ / "photos.pdf", 022, {}, mode(0644)},
               {temp_ / "photos.pdf", 027, {}, mode(0640)},
               {kSamples / "pdflatex-4-pages.pdf", 002, {}, mode(0664)},
               {temp_ / "photos.pdf", 002, mode(0600), mode(0600)}};
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    // A new name for each round. With one path, the later cases would find the file of the earlier
    // ones and inherit its mode.
    const auto output = temp_ / ("output-" + std::to_string(++round) + ".pdf");
    if (c.existing) {
      std::ofstream(output) << "old";
      fs::permissions(output, *c.existing);
    }
    // The mask belongs to the whole process, so it must be set before the task starts and stay
    // until its end event, whenever the file gets created in between. No fatal assertion stands in
    // the lines before it is put back, as leaving early would pass the changed mask on to later
    // tests.
    const mode_t previous = ::umask(c.mask);
    const Json reply = start({{"taskType", "Compress"}, {"url", c.input.string()}, {"output", output.string()}, {"quality", 0.6}});
    const Json end = runToEnd(reply["taskId"]).back();
    ::umask(previous);
    EXPECT_EQ(end["_success"], true);
    EXPECT_EQ(fs::status(output).permissions(), c.expected);
  }
}

// The output is also the first and the last entry, so the old content is needed until the last
// page is copied. Expected are pages 4 and 0 of the old file, all three of three.pdf, then page 1
// of the old file again.
TEST_F(BatchTasks, MergeMayReplaceOneOfItsInputs) {
  // The pages are read before the output is renamed into place.
  const auto five = temp_ / "five.pdf";
  const Json reply = start({{"taskType", "Merge"},
                            {"entries", {{{"url", five.string()}, {"indexes", {4, 0}}},
                                         {{"url", (temp_ / "three.pdf").string()}},
                                         {{"url", five.string()}, {"indexes", {1}}}}},
                            {"output", five.string()}});
  ASSERT_EQ(reply["_success"], true);
  EXPECT_EQ(runToEnd(reply["taskId"]).back()["_success"], true);
  EXPECT_EQ(pageWidths(five), widths({4, 0, 0, 1, 2, 1}));
}

// Both tasks are started before either is waited for, so their events may mix in the message list;
// the order rules must hold for each by itself.
TEST_F(BatchTasks, TwoTasksKeepTheirOwnOrderAndIds) {
  const Json merge = start({{"taskType", "Merge"},
                            {"entries", {{{"url", (temp_ / "five.pdf").string()}}, {{"url", (temp_ / "three.pdf").string()}}}},
                            {"output", (temp_ / "both.pdf").string()}});
  const Json split = start({{"taskType", "Split"}, {"url", (temp_ / "three.pdf").string()},
                            {"output", (temp_ / "split").string()}, {"ranges", {{0, 1}, {1, 3}}}});
  ASSERT_EQ(merge["_success"], true);
  ASSERT_EQ(split["_success"], true);
  EXPECT_GT(merge["taskId"].get<int64_t>(), 0);
  // Ids are positive and a later start gets a higher one.
  EXPECT_GT(split["taskId"].get<int64_t>(), merge["taskId"].get<int64_t>());
  EXPECT_EQ(runToEnd(merge["taskId"]).back()["_success"], true);
  // The split may have ended while the merge was waited for. Its events are still in the
  // connection's list, so waiting for it afterwards finds them.
  EXPECT_EQ(runToEnd(split["taskId"]).back()["_success"], true);
  EXPECT_EQ(pageWidths(temp_ / "both.pdf"), widths({0, 1, 2, 3, 4, 0, 1, 2}));
  EXPECT_EQ(pageWidths(temp_ / "split" / "three-2.pdf"), widths({1, 2}));
}

TEST_F(BatchTasks, CancelledTasksLeaveNoFile) {
  // Long enough that the cancel usually arrives while pages are copied;
  // either way exactly one end event comes, and a cancelled task leaves
  // neither its output nor a temporary file.
  Json many = Json::array();
  // Indexes 0 to 4 over and over, 3000 pages from a file of five.
  for (int i = 0; i < 3000; ++i) many.push_back(i % 5);
  const Json merge = start({{"taskType", "Merge"}, {"entries", {{{"url", (temp_ / "five.pdf").string()}, {"indexes", many}}}},
                            {"output", (temp_ / "long.pdf").string()}});
  Json ranges = Json::array();
  // Three hundred parts of five pages each, so a cancelled split has files already written to take
  // back.
  for (int i = 0; i < 300; ++i) ranges.push_back({0, 5});
  const Json split = start({{"taskType", "Split"}, {"url", (temp_ / "five.pdf").string()},
                            {"output", (temp_ / "long-parts").string()}, {"ranges", ranges}});
  writePhotoFile(temp_ / "photos.pdf", {}, std::vector<double>(8, 2.0));
  const Json compress = start({{"taskType", "Compress"}, {"url", (temp_ / "photos.pdf").string()},
                               {"output", (temp_ / "photos-small.pdf").string()}, {"quality", 0.6}});
  // Sent with ids chosen here and without waiting for an answer, so that the three cancels go out
  // right behind one another while the tasks run.
  processor_.send({{"_name", "/Task.Cancel"}, {"_id", 900}, {"taskId", merge["taskId"]}});
  processor_.send({{"_name", "/Task.Cancel"}, {"_id", 901}, {"taskId", split["taskId"]}});
  processor_.send({{"_name", "/Task.Cancel"}, {"_id", 904}, {"taskId", compress["taskId"]}});
  const auto mergeEnd = runToEnd(merge["taskId"]).back();
  const auto splitEnd = runToEnd(split["taskId"]).back();
  const auto compressEnd = runToEnd(compress["taskId"]).back();
  // The file check applies only if the cancel won; a task that finished first may keep its output.
  // The same holds for the two below.
  if (mergeEnd["_name"] == "/Task.OnCancled") {
    EXPECT_FALSE(fs::exists(temp_ / "long.pdf"));
  }
  if (splitEnd["_name"] == "/Task.OnCancled") {
    EXPECT_FALSE(fs::exists(temp_ / "long-parts"));
  }
  if (compressEnd["_name"] == "/Task.OnCancled") {
    EXPECT_FALSE(fs::exists(temp_ / "photos-small.pdf"));
  }
  // Cancelling an ended task or an unknown id sends nothing and no reply.
  const int before = taskEvents();
  // Taken after the three end events, so what is added from here on comes from the two late
  // cancels or from the request after them.
  const size_t messages = processor_.messages().size();
  processor_.send({{"_name", "/Task.Cancel"}, {"_id", 902}, {"taskId", merge["taskId"]}});
  processor_.send({{"_name", "/Task.Cancel"}, {"_id", 903}, {"taskId", 987654}});
  // An ordinary request behind the cancels marks the point up to which to look: its reply is the
  // one message expected, hence messages + 1.
  ASSERT_EQ(processor_.waitForReply(processor_.post({{"_name", "/VerifyPassword"}, {"url", (temp_ / "five.pdf").string()}}))["_success"], true);
  EXPECT_EQ(taskEvents(), before);
  EXPECT_EQ(processor_.messages().size(), messages + 1);
  for (const auto& entry : fs::directory_iterator(temp_ / ".")) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << "a temporary file stayed behind";
  }
}

// Closing with three tasks under way: their end events are not waited for, as none are due after
// the close. What counts is that each output is either complete or absent.
TEST_F(BatchTasks, ClosingEndsTasksSilentlyAndLeavesNoPartialOutput) {
  Json many = Json::array();
  for (int i = 0; i < 3000; ++i) many.push_back(i % 5);
  const Json merge = start({{"taskType", "Merge"}, {"entries", {{{"url", (temp_ / "five.pdf").string()}, {"indexes", many}}}},
                            {"output", (temp_ / "closing.pdf").string()}});
  const Json split = start({{"taskType", "Split"}, {"url", (temp_ / "five.pdf").string()},
                            {"output", (temp_ / "closing-parts").string()}, {"ranges", {{0, 5}, {1, 4}}}});
  writePhotoFile(temp_ / "photos.pdf", {}, std::vector<double>(8, 2.0));
  const Json compress = start({{"taskType", "Compress"}, {"url", (temp_ / "photos.pdf").string()},
                               {"output", (temp_ / "closing-small.pdf").string()}, {"quality", 0.6}});
  ASSERT_EQ(merge["_success"], true);
  ASSERT_EQ(split["_success"], true);
  ASSERT_EQ(compress["_success"], true);
  // From this reply on the outputs are looked at without further waiting, so the tasks must have
  // stopped writing by the time it comes.
  const Json closed = processor_.waitForReply(processor_.post({{"_name", "/Close"}}));
  EXPECT_EQ(closed["_success"], true);
  // A task that had finished writing may have ended meanwhile; what is
  // there is whole, never a part.
  if (fs::exists(temp_ / "closing.pdf")) {
    EXPECT_EQ(pageWidths(temp_ / "closing.pdf").size(), 3000u);
  }
  if (fs::exists(temp_ / "closing-small.pdf")) {
    EXPECT_EQ(pageWidths(temp_ / "closing-small.pdf").size(), 8u);
  }
  // If the folder is there, both parts must be in it and whole; a folder with just the first would
  // be a partial output.
  if (fs::exists(temp_ / "closing-parts")) {
    EXPECT_EQ(pageWidths(temp_ / "closing-parts" / "five-1.pdf"), widths({0, 1, 2, 3, 4}));
    EXPECT_EQ(pageWidths(temp_ / "closing-parts" / "five-2.pdf"), widths({1, 2, 3}));
  }
  for (const auto& entry : fs::directory_iterator(temp_ / ".")) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << "a temporary file stayed behind";
  }
  // The events sent before the reply are already counted here, so a task that ended before the
  // close does not disturb the check.
  const size_t atClose = processor_.messages().size();
  runPending();
  EXPECT_EQ(processor_.messages().size(), atClose) << "nothing after the close reply";
}

}  // namespace
}  // namespace zelk::testing
