#include <gtest/gtest.h>

#include "host/core/frame_hit_test.h"
#include "host/core/start_arguments.h"
#include "host/os/fake/fake_file_system.h"

namespace gui {
namespace {

TEST(StartArgumentsTest, EveryArgumentGoesToTheApplicationAndExistingOnesAreOpened) {
  const char* argv[] = {"/opt/folivra/Folivra",  "/home/a.pdf", "word",
                        "/home/Größe Ärger.pdf", "/home/docs",  ""};
  const auto arguments = ReadArguments(6, argv);
  EXPECT_EQ(arguments,
            (std::vector<std::string>{"/home/a.pdf", "word", "/home/Größe Ärger.pdf", "/home/docs", ""}));

  FakeFileSystem files;
  files.files["/home/a.pdf"] = "%PDF";
  files.files["/home/Größe Ärger.pdf"] = "%PDF";
  files.directories.insert("/home/docs");
  EXPECT_EQ(OpenList(arguments, files, "/tmp"),
            (std::vector<std::string>{"/home/a.pdf", "/home/Größe Ärger.pdf", "/home/docs"}));
  // Relative paths open, and are kept, as absolute ones.
  EXPECT_EQ(OpenList({"a.pdf", "../home/docs", "./missing.pdf"}, files, "/home/sub/.."),
            (std::vector<std::string>{"/home/a.pdf", "/home/docs"}));
  EXPECT_TRUE(ReadArguments(1, argv).empty());
}

TEST(FrameHitTest, BordersAndCornersOfANormalWindowOnly) {
  const Rect window{100, 50, 800, 600};  // right edge 900, bottom edge 650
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
