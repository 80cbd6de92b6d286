#include "zelk.h"

#include <string>

#include "document_probe.h"

extern "C" ZELK_API const char* ZELK_GetVersion(void) {
  static const std::string version = std::string("1.0 (MuPDF ") + zelk::mupdfVersion() + ")";
  return version.c_str();
}
