// The annotation summary in its three formats: what each entry shows, the
// icon rules of the page, and that a failed export reports itself and
// leaves no file behind.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/src/svg_icon.h"
#include "pdf/src/annotation/annotation_io.h"
#include "tests/support/element_fixture.h"
#include "tests/support/scratch_folder.h"
#include "test_paths.h"

namespace folivra::testing {
namespace {

using nlohmann::json;

// A file that cannot be opened reads as "", so a missing export shows up as a mismatch with its
// fixture. Binary mode keeps line endings as they were written.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string golden(const std::string& name) {
  return readFile(std::filesystem::path(test_paths::sourceDir()) / "app/tests/golden" / name);
}

// The document "/docs/report.pdf" with icons of its own: tiny files whose
// Base64 the fixtures can hold.
class AnnotationExportTest : public ElementFixture {
 protected:
  // Writes icons for just the three kinds the successful exports need. The square's is left out on
  // purpose, since the failure test relies on its absence.
  AnnotationExportTest() {
    const auto icons = assets.path() / "assets/icons/bold";
    std::filesystem::create_directories(icons);
    for (const auto& [name, svg] : {std::pair{"highlight", "<svg>H</svg>"},
                                    std::pair{"messages-bubble-square-text", "<svg>N</svg>"},
                                    std::pair{"hyperlink-3", "<svg>L</svg>"}})
      std::ofstream(icons / (std::string(name) + ".svg")) << svg;
    // The folder is set for SVGIcon as a whole, not for this fixture alone, so the destructor has
    // to point it back at the built data for the tests that follow.
    SVGIcon::setAssetsFolder(assets.path().string());
  }
  ~AnnotationExportTest() override { SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data"); }

  // Exports in `format` to `path`; what it completed with, once the worker has written.
  bool exportTo(AnnotationIO& io, const std::string& format, const std::filesystem::path& path) {
    // The completion is held in a local, and io is not touched after this call, so the wait goes
    // on even if a listener destroys the exporter meanwhile.
    auto done = io.exportTo(format, path.string());
    // A limit of 60 seconds turns a lost completion into a false result instead of a test run that
    // hangs.
    const auto hang = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done.isCompleted() && std::chrono::steady_clock::now() < hang) {
      // Work posted to the loop runs only when it is pumped, so the wait must alternate between
      // this and yielding to the worker.
      loop.runUntilIdle();
      std::this_thread::yield();
    }
    return done.isCompleted() && done.value();
  }

  // Kept apart from the output folder, so that a test can count the files an export left there.
  ScratchFolder assets;
  ScratchFolder output;
};

// Four annotations on two pages give three entries, as the link is not listed. The same exporter
// then writes each format in turn.
TEST_F(AnnotationExportTest, TheThreeFormatsMatchTheirFixtures) {
  // Page indexes start at 0 here, while the records below are added under numbers starting at 1:
  // page 0 holds record 1's annotations.
  engine.replyLater("/GetPagesWithAnnotations", json{{"pages", {0, 1}}});
  // Just the first highlight gets its surrounding text; the request for another id is answered as
  // failed, so the highlight on the second page covers an entry without a snippet.
  engine.replyLater("/GetContextSnippets", [](const json& request) {
    if (request["id"] == 1) return json{{"snippets", {{"pre", "The "}, {"curr", "quick"}, {"post", " fox"}}}};
    return json{{"_success", false}};
  });
  engine.addRecord(1, "ANNOTATION",
                   {{"id", 1}, {"type", "Highlight"}, {"rect", {0, 0, 30, 10}}, {"@rects", json::array()},
                    {"Contents", ""}, {"T", "Ada"}, {"M", "D:20240305140709+08'00"}});
  // Braces, an ampersand, tags and an apostrophe: the fixtures pin how each format writes
  // characters that could be taken for a template or for markup.
  engine.addRecord(1, "ANNOTATION",
                   {{"id", 2}, {"type", "Text"}, {"rect", {0, 0, 24, 24}}, {"Contents", "{PAGE} & <b>x</b>"}, {"T", "O'Neil"}});
  engine.addRecord(1, "ANNOTATION", {{"id", 3}, {"type", "Link"}, {"rect", {0, 0, 10, 10}}});
  engine.addRecord(2, "ANNOTATION", {{"id", 4}, {"type", "Highlight"}, {"rect", {0, 0, 30, 10}}, {"@rects", json::array()}});

  AnnotationIO io(editor->document());
  int notified = 0;
  io.addListener([&] { ++notified; });
  for (const auto& [format, fixture] : {std::pair{"text", "annotation_summary.txt"},
                                        std::pair{"markdown", "annotation_summary.md"},
                                        std::pair{"html", "annotation_summary.html"}}) {
    // The listener stays registered across the formats, so the count has to start again for each
    // one.
    notified = 0;
    const auto path = output.path() / fixture;
    ASSERT_TRUE(exportTo(io, format, path)) << format;
    EXPECT_EQ(readFile(path), golden(fixture)) << format;
    // After each of the three entries, and at the end.
    EXPECT_EQ(notified, 4) << format;
  }
}

// A page whose annotations are all links still exports successfully, with the heading or the page
// frame but no entries.
TEST_F(AnnotationExportTest, LinksAloneGiveTheFrameOfTheSummary) {
  engine.replyLater("/GetPagesWithAnnotations", json{{"pages", {0}}});
  engine.addRecord(1, "ANNOTATION", {{"id", 1}, {"type", "Link"}, {"rect", {0, 0, 10, 10}}});
  AnnotationIO io(editor->document());
  ASSERT_TRUE(exportTo(io, "text", output.path() / "links.txt"));
  EXPECT_EQ(readFile(output.path() / "links.txt"), "Annotation Summary of report.pdf\n\n");
  ASSERT_TRUE(exportTo(io, "html", output.path() / "links.html"));
  const std::string html = readFile(output.path() / "links.html");
  // No table row at all, yet the icon's style rule is still written: the styles do not depend on
  // which entries appear.
  EXPECT_EQ(html.find("<tr"), std::string::npos);
  EXPECT_NE(html.find(".icon-link {"), std::string::npos);
  EXPECT_TRUE(html.ends_with("<table class=\"main-table\">\n\n    </table>\n  </body>\n</html>\n")) << html;
}

// Covers a failure in three places: the choice of format, the making of the content and the
// writing of the file.
TEST_F(AnnotationExportTest, AFailedExportReportsItselfAndLeavesTheOldFileAlone) {
  engine.replyLater("/GetPagesWithAnnotations", json{{"pages", {0}}});
  engine.addRecord(1, "ANNOTATION", {{"id", 1}, {"type", "Square"}, {"rect", {0, 0, 10, 10}}});
  struct Case {
    const char* name;
    const char* format;
    std::filesystem::path path;
  };
  // The target of the first two cases, and a bystander in the third, whose path lies in a folder
  // that does not exist.
  const auto kept = output.path() / "kept.txt";
  const Case cases[] = {
      {"unknown format", "pdf", kept},
      // The square's icon is missing from the assets.
      {"icon missing", "html", kept},
      {"folder missing", "text", output.path() / "missing" / "summary.txt"},
  };
  AnnotationIO io(editor->document());
  for (const Case& c : cases) {
    // Written afresh for each case, so that damage done by one cannot carry over into the next.
    std::ofstream(kept) << "old";
    LogCapture log;
    int notified = 0;
    const auto listener = io.addListener([&] { ++notified; });
    EXPECT_FALSE(exportTo(io, c.format, c.path)) << c.name;
    // The capture is new for each case, so this means exactly one report per failed export.
    EXPECT_EQ(log.reports().size(), 1u) << c.name;
    EXPECT_GE(notified, 1) << c.name;
    EXPECT_EQ(readFile(kept), "old") << c.name;
    // One entry means that kept.txt stands alone: no partial file is left, and the missing folder
    // has not been created.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(output.path()), {}), 1) << c.name;
    // The exporter outlives this round but the counter does not; a listener left behind would
    // write to a dead variable in the next case.
    io.removeListener(listener);
  }
}

// Two entries are there so that one is still to come when the first notification destroys the
// exporter.
TEST_F(AnnotationExportTest, AListenerMayDropTheExporterMidway) {
  engine.replyLater("/GetPagesWithAnnotations", json{{"pages", {0}}});
  engine.addRecord(1, "ANNOTATION", {{"id", 1}, {"type", "Text"}, {"rect", {0, 0, 10, 10}}});
  engine.addRecord(1, "ANNOTATION", {{"id", 2}, {"type", "Text"}, {"rect", {0, 0, 10, 10}}});
  auto io = std::make_unique<AnnotationIO>(editor->document());
  // Destroys the exporter from inside its own notification. The export must then complete with
  // false, rather than never, and write no file.
  io->addListener([&] { io.reset(); });
  EXPECT_FALSE(exportTo(*io, "text", output.path() / "summary.txt"));
  EXPECT_FALSE(std::filesystem::exists(output.path() / "summary.txt"));
}

}  // namespace
}  // namespace folivra::testing
