#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace folivra::testing {

// A PDF file of `objects`, written as they are given: object i + 1 is
// objects[i], object 1 the catalog. The offsets are counted as the file is
// written, so that no reader has to repair it.
inline void writePdfObjects(const std::filesystem::path& file, const std::vector<std::string>& objects) {
  std::ostringstream pdf;
  pdf << "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(std::size_t(pdf.tellp()));
    pdf << i + 1 << " 0 obj\n" << objects[i] << "\nendobj\n";
  }
  const std::size_t xref = std::size_t(pdf.tellp());
  pdf << "xref\n0 " << objects.size() + 1 << "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[21];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf << line;
  }
  pdf << "trailer\n<< /Size " << objects.size() + 1 << " /Root 1 0 R >>\nstartxref\n" << xref << "\n%%EOF\n";
  std::ofstream(file, std::ios::binary) << pdf.str();
}

// One US Letter page with a line of three words in 60 pt Helvetica, its
// baseline 600 pt above the bottom (192 pt below the top): "beta" spans
// about 235 to 352 pt, its "e" 269 to 302 pt.
inline void writeWordsPage(const std::filesystem::path& file) {
  const std::string content = "BT /F1 60 Tf 72 600 Td (alpha beta gamma) Tj ET";
  writePdfObjects(
      file,
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 << "
       "/Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"});
}

}  // namespace folivra::testing
