#pragma once

#include <cstddef>

#include <mupdf/fitz.h>

namespace zelk {

// The allocator MuPDF's contexts are made with: it keeps everything MuPDF
// holds in the process within one memory budget. Past it an allocation
// fails; MuPDF then empties its resource store and, when that is not
// enough, throws its out-of-memory error, so a file that needs more than
// the budget fails that piece of work instead of taking the machine's
// memory.
const fz_alloc_context* budgetedAllocator();

struct MuPdfBudget {
  // A quarter of the machine's memory, within 1 to 4 GiB: far more than
  // any real document needs at once, and never most of the machine.
  static size_t defaultLimit();

  // What MuPDF may hold at once. Lowering it below what is held only
  // refuses new allocations until enough is freed.
  static size_t limit();
  static void setLimit(size_t bytes);
  // What MuPDF holds now, and the most it held since resetPeak().
  static size_t inUse();
  static size_t peak();
  static void resetPeak();
};

}  // namespace zelk
