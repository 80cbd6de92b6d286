/*
 * Checks two pieces of start-up and window logic without a real disk or window. Command-line
 * arguments pass from ReadArguments to OpenList, which looks them up in a fake file system and
 * splits existing paths into those to open and those refused for malformed UTF-8;
 * RefusedNameMessage then words a refusal. Separately, HitTestFrame maps a point to the part of
 * the window frame it touches.
 */
#include <gtest/gtest.h>

#include "host/core/frame_hit_test.h"
#include "host/core/start_arguments.h"
#include "host/os/fake/fake_file_system.h"

namespace gui {
namespace {

TEST(StartArgumentsTest, EveryArgumentGoesToTheApplicationAndExistingOnesAreOpened) {
  const char* argv[] = {"/opt/folivra/Folivra",  "/home/a.pdf", "word",
                        "/home/Größe Ärger.pdf", "/home/docs",  ""};
  // The count includes the program's own path, which is left out; the empty argument stays, so six
  // entries give five.
  const auto arguments = ReadArguments(6, argv);
  EXPECT_EQ(arguments,
            (std::vector<std::string>{"/home/a.pdf", "word", "/home/Größe Ärger.pdf", "/home/docs", ""}));

  FakeFileSystem files;
  files.files["/home/a.pdf"] = "%PDF";
  files.files["/home/Größe Ärger.pdf"] = "%PDF";
  files.directories.insert("/home/docs");
  // The folder counts as existing too, and the order of the arguments is kept. "word" names
  // nothing in the fake files, so it drops out here though the application still receives it.
  EXPECT_EQ(OpenList(arguments, files, "/tmp"),
            (std::vector<std::string>{"/home/a.pdf", "/home/Größe Ärger.pdf", "/home/docs"}));
  // Relative paths open, and are kept, as absolute ones.
  EXPECT_EQ(OpenList({"a.pdf", "../home/docs", "./missing.pdf"}, files, "/home/sub/.."),
            (std::vector<std::string>{"/home/a.pdf", "/home/docs"}));
  EXPECT_TRUE(ReadArguments(1, argv).empty());
}

// A path the application's messages cannot hold unchanged is refused and
// told, the bytes at fault in the name given or in the folder it was named
// from, rather than opened and kept under a changed name.
TEST(StartArgumentsTest, NamesThatAreNotUtf8AreRefusedAndTold) {
  FakeFileSystem files;
  files.files["/home/caf\xe9.pdf"] = "%PDF";
  files.files["/home/caf\xc3\xa9.pdf"] = "%PDF";
  files.files["/home/\xef\xbf\xbd.pdf"] = "%PDF";  // U+FFFD in a name of its own is well formed
  files.files["/home/\xc0\xaf.pdf"] = "%PDF";       // an overlong "/"
  std::vector<std::string> refused;
  // The last name is malformed as well but does not exist, so it appears in neither list: a
  // refusal is told only for something that could have been opened.
  EXPECT_EQ(OpenList({"/home/caf\xe9.pdf", "/home/caf\xc3\xa9.pdf", "/home/\xef\xbf\xbd.pdf", "/home/\xc0\xaf.pdf",
                      "missing\xe9.pdf"},
                     files, "/tmp", &refused),
            (std::vector<std::string>{"/home/caf\xc3\xa9.pdf", "/home/\xef\xbf\xbd.pdf"}));
  EXPECT_EQ(refused, (std::vector<std::string>{"/home/caf\xe9.pdf", "/home/\xc0\xaf.pdf"}));
  files.files["/home/d\xe9/good.pdf"] = "%PDF";
  refused.clear();
  EXPECT_TRUE(OpenList({"good.pdf"}, files, "/home/d\xe9", &refused).empty());
  EXPECT_EQ(refused, std::vector<std::string>{"/home/d\xe9/good.pdf"}) << "the path, not the argument";

  // Only the bytes at fault are written as escapes, in upper-case hex. In the second case the
  // complete pair C3 A9 stays as it is, while the lone C3 before the dot becomes \xC3.
  const struct {
    std::string_view path;
    std::string_view shown;
  } cases[] = {
      {"/home/caf\xe9.pdf", "\u201C/home/caf\\xE9.pdf\u201D"},
      {"/home/\xc3\xa9t\xc3.pdf", "\u201C/home/\xc3\xa9t\\xC3.pdf\u201D"},  // a sequence cut short
      {"/home/\xc0\xaf", "\u201C/home/\\xC0\\xAF\u201D"},
      {"/home/d\xe9/good.pdf", "\u201C/home/d\\xE9/good.pdf\u201D"},
  };
  for (const auto& [path, shown] : cases) {
    const std::string message = RefusedNameMessage(path);
    EXPECT_NE(message.find(shown), std::string::npos) << message;
    EXPECT_NE(message.find("not valid UTF-8"), std::string::npos) << message;
    EXPECT_NE(message.find("Rename the file or folder"), std::string::npos) << message;
  }
}

TEST(FrameHitTest, BordersAndCornersOfANormalWindowOnly) {
  const Rect window{100, 50, 800, 600};  // right edge 900, bottom edge 650
  // The border is 8 pixels deep on each side. From the left edge at 100, x 107 is still border and
  // 108 is client; from the right edge at 900, 892 is the first border column, and from the bottom
  // at 650, 642 the first row. A corner needs both bands, so (892, 641) is only right and (891,
  // 642) only bottom. Maximized, even a corner point is client.
  const struct {
    Point point;
    bool maximized;
    FrameRegion region;
  } cases[] = {
      {{101, 51}, false, FrameRegion::topLeft},      {{101, 51}, true, FrameRegion::client},
      {{899, 51}, false, FrameRegion::topRight},     {{101, 649}, false, FrameRegion::bottomLeft},
      {{892, 642}, false, FrameRegion::bottomRight}, {{892, 641}, false, FrameRegion::right},
      {{891, 642}, false, FrameRegion::bottom},      {{500, 57}, false, FrameRegion::top},
      {{500, 58}, false, FrameRegion::client},       {{107, 300}, false, FrameRegion::left},
      {{108, 300}, false, FrameRegion::client},      {{500, 300}, false, FrameRegion::client},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(HitTestFrame(window, test.point, test.maximized), test.region)
        << test.point.x << "," << test.point.y << (test.maximized ? " maximised" : "");
  }
}

}  // namespace
}  // namespace gui
