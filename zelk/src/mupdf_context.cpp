#include "mupdf_context.h"

#include <mupdf/fitz.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <mutex>

#include "mupdf_budget.h"

namespace zelk {
namespace {

// MuPDF's own resource cache, shared by every connection.
constexpr size_t kStoreBytes = 128u << 20;

std::array<std::mutex, FZ_LOCK_MAX> mupdfLocks;

void lockMuPdf(void*, int lock) { mupdfLocks[lock].lock(); }
void unlockMuPdf(void*, int lock) { mupdfLocks[lock].unlock(); }

// MuPDF's warnings about repaired files are expected, not worth the noise;
// an error thrown on a refused allocation tells it was not made good.
void installErrorCallbacks(fz_context* ctx) {
  fz_set_warning_callback(ctx, [](void*, const char*) {}, nullptr);
  fz_set_error_callback(ctx, [](void*, const char*) { MuPdfBudget::errorThrown(); }, nullptr);
}

thread_local fz_context* scopedContext = nullptr;

fz_context* processContext() {
  // Lives for the whole process: every thread's clone refers to its store.
  static fz_context* const context = [] {
    static const fz_locks_context locks{nullptr, lockMuPdf, unlockMuPdf};
    fz_context* ctx = fz_new_context(budgetedAllocator(), &locks, kStoreBytes);
    if (ctx) {
      fz_try(ctx) { fz_register_document_handlers(ctx); }
      fz_catch(ctx) {}
      installErrorCallbacks(ctx);
    }
    return ctx;
  }();
  return context;
}

struct ThreadContext {
  fz_context* ctx = nullptr;
  ~ThreadContext() { fz_drop_context(ctx); }
};

}  // namespace

fz_context* threadContext() {
  if (scopedContext) return scopedContext;
  thread_local ThreadContext local;
  if (!local.ctx) {
    if (fz_context* base = processContext()) local.ctx = fz_clone_context(base);
  }
  return local.ctx;
}

fz_context* newPrivateContext(size_t storeBytes) {
  fz_context* ctx = fz_new_context(budgetedAllocator(), nullptr, storeBytes);
  if (ctx) installErrorCallbacks(ctx);
  return ctx;
}

PrivateContextScope::PrivateContextScope(fz_context* ctx) : outer_(scopedContext) { scopedContext = ctx; }
PrivateContextScope::~PrivateContextScope() { scopedContext = outer_; }

}  // namespace zelk

// MuPDF draws a protected file's key, its salts and a written file's
// identifier from fz_memrnd, whose own generator holds 48 bits of state: a
// key could be no stronger than that, and the identifier written beside it
// in the clear would give that state away. The engine is linked with
// --wrap=fz_memrnd, so every such call comes here and takes its bytes from
// the system's cryptographic source. Without them nothing is written.
extern "C" void __wrap_fz_memrnd(fz_context* ctx, uint8_t* block, int len) {
  size_t done = 0;
  const size_t wanted = len > 0 ? static_cast<size_t>(len) : 0;
  while (done < wanted) {
    const ssize_t got = ::getrandom(block + done, wanted - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) fz_throw(ctx, FZ_ERROR_GENERIC, "the system gives no random bytes");
    done += static_cast<size_t>(got);
  }
}
