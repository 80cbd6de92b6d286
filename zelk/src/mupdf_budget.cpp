#include "mupdf_budget.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace zelk {
namespace {

// Each block starts with its size, padded so that what MuPDF gets keeps
// malloc's alignment.
constexpr size_t kBudgetHeader = alignof(std::max_align_t) > sizeof(size_t) ? alignof(std::max_align_t) : sizeof(size_t);

// 0 until set: the default, worked out on first use.
std::atomic<size_t> budgetLimit{0};
std::atomic<size_t> budgetInUse{0};
std::atomic<size_t> budgetPeak{0};

// The calling thread's piece of work.
struct ThreadWork {
  MuPdfBudget::Operation* operation = nullptr;
  int64_t growth = 0;  // what the open operations added, less what they freed
  size_t refusals = 0;
  // MuPDF answers a refusal by emptying some of its store and asking for
  // the same size again: a refusal counts once that retry fails too, once
  // MuPDF throws its error, or once something else is asked for first.
  bool pending = false;
  size_t pendingSize = 0;
};
thread_local ThreadWork threadWork;

constexpr size_t kLargeBlockBytes = size_t{1} << 20;

void noteRefusal(size_t bytes) {
  ThreadWork& work = threadWork;
  if (work.pending) ++work.refusals;
  work.pending = true;
  work.pendingSize = bytes;
}

void noteThrown() {
  ThreadWork& work = threadWork;
  if (!work.pending) return;
  ++work.refusals;
  work.pending = false;
}

void noteGranted(size_t bytes) {
  ThreadWork& work = threadWork;
  if (work.pending && bytes != work.pendingSize) ++work.refusals;
  work.pending = false;
}

size_t budgetLimitNow() {
  size_t limit = budgetLimit.load(std::memory_order_relaxed);
  if (limit == 0) {
    static const size_t fallback = MuPdfBudget::defaultLimit();
    limit = fallback;
  }
  return limit;
}

// Takes `bytes` from the budget, and from the calling thread's operation;
// false when they do not fit.
bool reserveBudget(size_t bytes) {
  ThreadWork& work = threadWork;
  if (work.operation && (bytes > MuPdfBudget::kOperationBytes ||
                         work.growth > static_cast<int64_t>(MuPdfBudget::kOperationBytes - bytes))) {
    return false;
  }
  // MuPDF catches some refusals and goes on with the next item (a page's
  // next link, say), filling what it freed again and again: once a piece
  // of work was refused memory, it gets no further large block, so that
  // MuPDF gives up the rest at once.
  if (work.operation && work.refusals > 0 && bytes >= kLargeBlockBytes) return false;
  const size_t limit = budgetLimitNow();
  size_t used = budgetInUse.load(std::memory_order_relaxed);
  do {
    if (bytes > limit || used > limit - bytes) return false;
  } while (!budgetInUse.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
  const size_t now = used + bytes;
  size_t peak = budgetPeak.load(std::memory_order_relaxed);
  while (now > peak && !budgetPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  if (work.operation) work.growth += static_cast<int64_t>(bytes);
  return true;
}

// Allocations made after the cookie was aborted before they are refused:
// far more than finishing one operator of a page makes, so that an
// ordinary abort, which MuPDF meets at the next operator, keeps the store.
constexpr size_t kAllocationsAfterAbort = 4096;

thread_local AllocationWatch* threadWatch = nullptr;

// Whether the thread's watch refuses this allocation. Work refused this
// way was aborted already: it is not counted as a refusal of the budget.
bool refusedByWatch() {
  AllocationWatch* watch = threadWatch;
  if (!watch || !watch->cookie || __atomic_load_n(&watch->cookie->abort, __ATOMIC_RELAXED) == 0) return false;
  if (!watch->refusing && ++watch->sinceAbort > kAllocationsAfterAbort) watch->refusing = true;
  return watch->refusing;
}

void releaseBudget(size_t bytes) {
  budgetInUse.fetch_sub(bytes, std::memory_order_relaxed);
  ThreadWork& work = threadWork;
  if (work.operation) work.growth -= static_cast<int64_t>(bytes);
}

size_t& budgetBlockSize(void* block) { return *static_cast<size_t*>(block); }
void* budgetUserPart(void* block) { return static_cast<char*>(block) + kBudgetHeader; }
void* budgetBlockOf(void* user) { return static_cast<char*>(user) - kBudgetHeader; }

void* budgetedMalloc(void*, size_t size) {
  if (refusedByWatch()) return nullptr;
  if (size > SIZE_MAX - kBudgetHeader || !reserveBudget(size)) {
    noteRefusal(size);
    return nullptr;
  }
  void* block = std::malloc(size + kBudgetHeader);
  if (!block) {
    releaseBudget(size);
    noteRefusal(size);
    return nullptr;
  }
  noteGranted(size);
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
  if (refusedByWatch()) return nullptr;
  if (size > SIZE_MAX - kBudgetHeader) {
    noteRefusal(size);
    return nullptr;
  }
  void* block = budgetBlockOf(user);
  const size_t old = budgetBlockSize(block);
  if (size > old && !reserveBudget(size - old)) {
    noteRefusal(size);
    return nullptr;
  }
  void* grown = std::realloc(block, size + kBudgetHeader);
  if (!grown) {
    if (size > old) releaseBudget(size - old);
    noteRefusal(size);
    return nullptr;
  }
  if (size < old) releaseBudget(old - size);
  noteGranted(size);
  budgetBlockSize(grown) = size;
  return budgetUserPart(grown);
}

// A size as memory.max gives it: bytes, or "max" for none.
std::optional<size_t> readLimitFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string text;
  if (!(in >> text)) return std::nullopt;
  size_t bytes = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return bytes;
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

std::optional<size_t> MuPdfBudget::controlGroupLimit(const std::filesystem::path& root, std::string_view membership) {
  // The unified hierarchy's line is "0::/path".
  std::istringstream lines{std::string(membership)};
  std::optional<std::filesystem::path> group;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("0::/", 0) == 0) group = std::filesystem::path(line.substr(4)).lexically_normal();
  }
  if (!group) return std::nullopt;
  std::optional<size_t> lowest;
  // From the process's group up to the root: a parent's limit holds too.
  for (std::filesystem::path at = *group; !at.empty(); at = at.parent_path()) {
    if (auto bytes = readLimitFile(root / at / "memory.max"); bytes && (!lowest || *bytes < *lowest)) lowest = bytes;
  }
  return lowest;
}

size_t MuPdfBudget::defaultLimitFor(size_t memory) {
  const size_t floor = std::min(size_t{1} << 30, memory / 2);
  return std::clamp(memory / 4, floor, size_t{4} << 30);
}

size_t MuPdfBudget::defaultLimit() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  size_t memory = pages > 0 && pageSize > 0 ? static_cast<size_t>(pages) * static_cast<size_t>(pageSize) : 0;
  std::ifstream membershipFile("/proc/self/cgroup");
  std::stringstream membership;
  membership << membershipFile.rdbuf();
  if (auto group = controlGroupLimit("/sys/fs/cgroup", membership.str()); group && (memory == 0 || *group < memory)) {
    memory = *group;
  }
  // Nothing known: the smallest default of a machine that runs the program.
  if (memory == 0) memory = size_t{4} << 30;
  return defaultLimitFor(memory);
}

size_t MuPdfBudget::limit() { return budgetLimitNow(); }
void MuPdfBudget::setLimit(size_t bytes) { budgetLimit.store(std::max<size_t>(bytes, 1)); }
size_t MuPdfBudget::inUse() { return budgetInUse.load(); }
size_t MuPdfBudget::peak() { return budgetPeak.load(); }
void MuPdfBudget::resetPeak() { budgetPeak.store(budgetInUse.load()); }

MuPdfBudget::Operation::Operation() : outer_(threadWork.operation), outerRefusals_(threadWork.refusals) {
  ThreadWork& work = threadWork;
  if (!outer_) work.growth = 0;
  work.refusals = 0;
  work.pending = false;
  work.operation = this;
}

MuPdfBudget::Operation::~Operation() {
  ThreadWork& work = threadWork;
  work.refusals = outerRefusals_ + work.refusals + (work.pending ? 1 : 0);
  work.pending = false;
  work.operation = outer_;
}

bool MuPdfBudget::Operation::refused() const { return threadWork.refusals > 0 || threadWork.pending; }

MuPdfBudget::WholeDocumentWork::WholeDocumentWork() : operation_(threadWork.operation) {
  threadWork.operation = nullptr;
}

MuPdfBudget::WholeDocumentWork::~WholeDocumentWork() { threadWork.operation = operation_; }

void MuPdfBudget::errorThrown() { noteThrown(); }

}  // namespace zelk
