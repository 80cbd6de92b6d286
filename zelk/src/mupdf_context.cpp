#include "mupdf_context.h"

#include <mupdf/fitz.h>

#include <array>
#include <mutex>
#include <random>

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
    if (local.ctx) seedRandomState(local.ctx);
  }
  return local.ctx;
}

fz_context* newPrivateContext(size_t storeBytes) {
  fz_context* ctx = fz_new_context(budgetedAllocator(), nullptr, storeBytes);
  if (ctx) {
    installErrorCallbacks(ctx);
    seedRandomState(ctx);
  }
  return ctx;
}

void seedRandomState(fz_context* ctx) {
  // The first three words are the generator's 48-bit state; the others are
  // its constants.
  std::random_device system;
  for (int i = 0; i < 3; ++i) ctx->seed48[i] = static_cast<uint16_t>(system());
}

PrivateContextScope::PrivateContextScope(fz_context* ctx) : outer_(scopedContext) { scopedContext = ctx; }
PrivateContextScope::~PrivateContextScope() { scopedContext = outer_; }

}  // namespace zelk
