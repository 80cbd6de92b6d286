#pragma once

// Small PDF files written byte by byte, for cases the samples do not cover.

#include <filesystem>
#include <string>
#include <vector>

namespace zelk::testing {

struct TestPage {
  double width = 612;   // points, MediaBox
  double height = 792;
  int rotate = 0;
  std::string content;  // content stream, e.g. "0 0 1 rg 10 10 50 50 re f"
};

struct TestPdfOptions {
  // An /Encrypt dictionary naming a security handler nobody implements.
  bool unknownSecurityHandler = false;
};

void writeTestPdf(const std::filesystem::path& file, const std::vector<TestPage>& pages,
                  const TestPdfOptions& options = {});

}  // namespace zelk::testing
