// The other readers the tests of saved files rely on: a file they read well
// reads well, a damaged one is reported, and pictures show where the ink is.
#include "second_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_pdfs.h"

namespace fs = std::filesystem;

TEST(SecondReader, ReadsAGoodFileAndReportsADamagedOne) {
  ASSERT_EQ(second_reader::missingTools(), "");
  const fs::path folder = fs::path(::testing::TempDir()) / "second-reader-test";
  fs::create_directories(folder);
  const fs::path good = folder / "good.pdf";
  // A black square in the page's top-left quarter and one word.
  zelk::testing::writeTestPdf(good, {{200, 200, 0, "0 g 0 100 100 100 re f BT /F1 12 Tf 110 20 Td (Hello) Tj ET", {},
                                      zelk::testing::kHelveticaResources}});
  EXPECT_EQ(second_reader::qpdfProblems(good), "");
  EXPECT_EQ(second_reader::popplerPageCount(good), 1);
  EXPECT_NE(second_reader::popplerText(good, 1).find("Hello"), std::string::npos);
  EXPECT_NE(second_reader::ghostscriptText(good, 1).find("Hello"), std::string::npos);
  std::string messages;
  const auto poppler = second_reader::popplerPicture(good, 1, 36, &messages);
  EXPECT_EQ(messages, "");
  for (const auto& picture : {poppler, second_reader::ghostscriptPicture(good, 1, 36)}) {
    ASSERT_EQ(picture.width, 100);
    EXPECT_GT(picture.inkFractionIn(5, 5, 95, 95), 0.95);
    EXPECT_EQ(picture.inkIn(105, 105, 195, 170), 0);
  }

  const fs::path damaged = folder / "damaged.pdf";
  std::ifstream in(good, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::ofstream(damaged, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
  EXPECT_NE(second_reader::qpdfProblems(damaged), "");
}
