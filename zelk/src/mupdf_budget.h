#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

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
  // What one piece of work may add to what MuPDF holds: one request or
  // one drawing alone never takes the whole budget (a page nesting its
  // graphics states millions deep, say).
  static constexpr size_t kOperationBytes = size_t{384} << 20;

  // A quarter of the memory the process may use (the machine's, or its
  // control group's limit when that is lower), within 1 to 4 GiB and never
  // more than half of that memory: far more than any real document needs
  // at once, and never most of what there is.
  static size_t defaultLimit();
  static size_t defaultLimitFor(size_t memory);
  // The lowest memory.max from the process's control group up to the root
  // of the unified hierarchy mounted at `root`, given the text of
  // /proc/self/cgroup; none when nothing limits it.
  static std::optional<size_t> controlGroupLimit(const std::filesystem::path& root, std::string_view membership);

  // What MuPDF may hold at once. Lowering it below what is held only
  // refuses new allocations until enough is freed.
  static size_t limit();
  static void setLimit(size_t bytes);
  // What MuPDF holds now, and the most it held since resetPeak().
  static size_t inUse();
  static size_t peak();
  static void resetPeak();

  // One piece of work on the calling thread, while the object lives: what
  // it adds to MuPDF's memory is bounded by kOperationBytes, and it knows
  // whether an allocation was refused meanwhile, even one MuPDF caught
  // itself and answered with less (a page without its links, say). Once
  // refused, it gets no further large block: MuPDF gives up the rest of
  // such work at once instead of filling what it freed again and again.
  // Operations may nest: an inner one shares the outer one's bound, and
  // its refusals count for the outer one too.
  class Operation {
   public:
    Operation();
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // Whether MuPDF was refused memory it did not get in the end (a
    // refusal that emptying its store made good does not count). On the
    // operation's thread, while no inner one is open.
    bool refused() const;

   private:
    Operation* outer_;
    size_t outerRefusals_;
  };
  // While it lives, the calling thread's work is bounded by the budget
  // alone, not by its operation's share: a copy of a whole document is as
  // large as the document, however large that is.
  class WholeDocumentWork {
   public:
    WholeDocumentWork();
    ~WholeDocumentWork();
    WholeDocumentWork(const WholeDocumentWork&) = delete;
    WholeDocumentWork& operator=(const WholeDocumentWork&) = delete;

   private:
    Operation* operation_;
  };
  // MuPDF threw an error on the calling thread (its error callback).
  static void errorThrown();
};

}  // namespace zelk
