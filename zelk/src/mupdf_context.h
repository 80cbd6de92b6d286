#pragma once

#include <cstddef>

typedef struct fz_context fz_context;

namespace zelk {

// The calling thread's MuPDF context: a clone of one process-wide context,
// so that all threads share MuPDF's resource store and font cache under
// its locks. Made on first use, dropped when the thread ends. Null only
// when MuPDF could not start. Inside a PrivateContextScope, that scope's
// context instead.
fz_context* threadContext();

// A MuPDF context of its own, apart from the shared store and without its
// locks: for work on documents no other thread touches, used by one thread
// at a time. MuPDF's memory still counts against the budget. Null when
// MuPDF could not start it.
fz_context* newPrivateContext(size_t storeBytes);

// While it lives, threadContext() on the calling thread answers `ctx`, so
// that the engine's reading of documents (PdfFile, PageFacts) works on a
// private context too. Objects made on one context are dropped on it.
class PrivateContextScope {
 public:
  explicit PrivateContextScope(fz_context* ctx);
  ~PrivateContextScope();
  PrivateContextScope(const PrivateContextScope&) = delete;
  PrivateContextScope& operator=(const PrivateContextScope&) = delete;

 private:
  fz_context* outer_;
};

}  // namespace zelk
