#pragma once

#include <string>

namespace zelk {

// Opens the PDF at `path` and counts its pages; -1 when it cannot be read.
int countPages(const std::string& path);

// The MuPDF version the engine was built against.
const char* mupdfVersion();

}  // namespace zelk
