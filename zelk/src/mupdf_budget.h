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

// A watch over the allocations MuPDF makes on one thread while it works
// for a cookie. MuPDF polls the cookie between a page's operators, but not
// while it runs a Type 3 glyph's procedure (as it loads the font and as it
// draws the glyph), which form XObjects can make endless. Once the cookie is
// aborted and MuPDF still goes on allocating, well past what finishing one
// operator takes, the allocations fail: MuPDF's out-of-memory error ends
// that work, and the run then meets the cookie. Set with startAllocationWatch
// and ended with endAllocationWatch in the same frame, also when MuPDF
// throws (its errors skip C++ destructors). Watches nest.
struct AllocationWatch {
  const fz_cookie* cookie = nullptr;
  size_t sinceAbort = 0;
  bool refusing = false;
  AllocationWatch* outer = nullptr;
};

// Watches this thread's allocations for `cookie` (null watches nothing).
void startAllocationWatch(AllocationWatch& watch, const fz_cookie* cookie);
// Ends the watch. When it refused an allocation, MuPDF's resource store is
// emptied: it may hold a font whose glyphs were never loaded.
void endAllocationWatch(fz_context* ctx, AllocationWatch& watch);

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
