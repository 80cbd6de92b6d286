#include "mupdf_budget.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>

namespace zelk {
namespace {

// Each block starts with its size, padded so that what MuPDF gets keeps
// malloc's alignment.
constexpr size_t kBudgetHeader = alignof(std::max_align_t) > sizeof(size_t) ? alignof(std::max_align_t) : sizeof(size_t);

// 0 until set: the default, worked out on first use.
std::atomic<size_t> budgetLimit{0};
std::atomic<size_t> budgetInUse{0};
std::atomic<size_t> budgetPeak{0};

size_t budgetLimitNow() {
  size_t limit = budgetLimit.load(std::memory_order_relaxed);
  if (limit == 0) {
    static const size_t fallback = MuPdfBudget::defaultLimit();
    limit = fallback;
  }
  return limit;
}

// Takes `bytes` from the budget; false when they do not fit.
bool reserveBudget(size_t bytes) {
  const size_t limit = budgetLimitNow();
  size_t used = budgetInUse.load(std::memory_order_relaxed);
  do {
    if (bytes > limit || used > limit - bytes) return false;
  } while (!budgetInUse.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
  const size_t now = used + bytes;
  size_t peak = budgetPeak.load(std::memory_order_relaxed);
  while (now > peak && !budgetPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  return true;
}

// Allocations made after the cookie was aborted before they are refused:
// far more than finishing one operator of a page makes, so that an
// ordinary abort, which MuPDF meets at the next operator, keeps the store.
constexpr size_t kAllocationsAfterAbort = 4096;

thread_local AllocationWatch* threadWatch = nullptr;

// Whether the thread's watch refuses this allocation.
bool refusedByWatch() {
  AllocationWatch* watch = threadWatch;
  if (!watch || !watch->cookie || __atomic_load_n(&watch->cookie->abort, __ATOMIC_RELAXED) == 0) return false;
  if (!watch->refusing && ++watch->sinceAbort > kAllocationsAfterAbort) watch->refusing = true;
  return watch->refusing;
}

void releaseBudget(size_t bytes) { budgetInUse.fetch_sub(bytes, std::memory_order_relaxed); }

size_t& budgetBlockSize(void* block) { return *static_cast<size_t*>(block); }
void* budgetUserPart(void* block) { return static_cast<char*>(block) + kBudgetHeader; }
void* budgetBlockOf(void* user) { return static_cast<char*>(user) - kBudgetHeader; }

void* budgetedMalloc(void*, size_t size) {
  if (refusedByWatch() || size > SIZE_MAX - kBudgetHeader || !reserveBudget(size)) return nullptr;
  void* block = std::malloc(size + kBudgetHeader);
  if (!block) {
    releaseBudget(size);
    return nullptr;
  }
  budgetBlockSize(block) = size;
  return budgetUserPart(block);
}

void budgetedFree(void*, void* user) {
  if (!user) return;
  void* block = budgetBlockOf(user);
  releaseBudget(budgetBlockSize(block));
  std::free(block);
}

void* budgetedRealloc(void* opaque, void* user, size_t size) {
  if (!user) return budgetedMalloc(opaque, size);
  if (size == 0) {
    budgetedFree(opaque, user);
    return nullptr;
  }
  if (size > SIZE_MAX - kBudgetHeader || refusedByWatch()) return nullptr;
  void* block = budgetBlockOf(user);
  const size_t old = budgetBlockSize(block);
  if (size > old && !reserveBudget(size - old)) return nullptr;
  void* grown = std::realloc(block, size + kBudgetHeader);
  if (!grown) {
    if (size > old) releaseBudget(size - old);
    return nullptr;
  }
  if (size < old) releaseBudget(old - size);
  budgetBlockSize(grown) = size;
  return budgetUserPart(grown);
}

}  // namespace

void startAllocationWatch(AllocationWatch& watch, const fz_cookie* cookie) {
  watch = AllocationWatch{cookie, 0, false, threadWatch};
  threadWatch = &watch;
}

void endAllocationWatch(fz_context* ctx, AllocationWatch& watch) {
  threadWatch = watch.outer;
  if (watch.refusing) fz_empty_store(ctx);
}

const fz_alloc_context* budgetedAllocator() {
  static const fz_alloc_context allocator{nullptr, budgetedMalloc, budgetedRealloc, budgetedFree};
  return &allocator;
}

size_t MuPdfBudget::defaultLimit() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  const size_t memory = pages > 0 && pageSize > 0 ? static_cast<size_t>(pages) * static_cast<size_t>(pageSize) : 0;
  return std::clamp(memory / 4, size_t{1} << 30, size_t{4} << 30);
}

size_t MuPdfBudget::limit() { return budgetLimitNow(); }
void MuPdfBudget::setLimit(size_t bytes) { budgetLimit.store(std::max<size_t>(bytes, 1)); }
size_t MuPdfBudget::inUse() { return budgetInUse.load(); }
size_t MuPdfBudget::peak() { return budgetPeak.load(); }
void MuPdfBudget::resetPeak() { budgetPeak.store(budgetInUse.load()); }

}  // namespace zelk
