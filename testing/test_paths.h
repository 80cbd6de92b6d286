#pragma once

// Where tests read the sample documents and write the pictures they make.
// The folders are compiled into one small library rather than into every
// test's command line, so that clones in different folders compile alike and
// share the compiler cache.

namespace test_paths {

// The shared sample PDFs (they may be absent; tests that need them skip).
const char* samplePdfs();

// The build folder the tests run from.
const char* buildDir();

// The project's source folder, for files that tests of more than one module
// read.
const char* sourceDir();

}  // namespace test_paths
