/*
 * Hands out folder paths fixed by macros when this library is compiled.
 */
#include "test_paths.h"

namespace test_paths {

const char* samplePdfs() { return FOLIVRA_SAMPLE_PDFS; }

const char* buildDir() { return FOLIVRA_TEST_BINARY_DIR; }

const char* sourceDir() { return FOLIVRA_TEST_SOURCE_DIR; }

}  // namespace test_paths
