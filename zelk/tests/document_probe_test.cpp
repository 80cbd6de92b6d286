/*
 * Checks that the page counter gives the right count for sample files and -1 for a missing or
 * malformed one, and that the version text names the MuPDF release.
 */
#include "document_probe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string_view>

#include "zelk.h"

namespace {

const std::filesystem::path kSamples = FOLIVRA_SAMPLE_PDFS;

TEST(DocumentProbe, CountsPagesOfRealFiles) {
  if (!std::filesystem::exists(kSamples)) GTEST_SKIP() << "no sample PDFs";
  EXPECT_EQ(zelk::countPages(kSamples / "minimal-document.pdf"), 1);
  EXPECT_EQ(zelk::countPages(kSamples / "pdflatex-4-pages.pdf"), 4);
}

TEST(DocumentProbe, RejectsMissingAndBrokenFiles) {
  EXPECT_EQ(zelk::countPages("no/such/file.pdf"), -1);
  auto broken = std::filesystem::temp_directory_path() / "zelk-probe-broken.pdf";
  // The unnamed stream is destroyed at the end of this statement, so the text is flushed before
  // the file is probed.
  std::ofstream(broken) << "%PDF-1.7\nthis is not a PDF body";
  EXPECT_EQ(zelk::countPages(broken), -1);
  std::filesystem::remove(broken);
}

TEST(ZelkApi, NamesTheMuPdfVersion) {
  EXPECT_NE(std::string_view(ZELK_GetVersion()).find("MuPDF 1.21"), std::string_view::npos);
}

}  // namespace
