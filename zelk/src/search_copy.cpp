#include "search_copy.h"

#include <mupdf/fitz.h>

#include <system_error>

#include "guarded.h"
#include "idle_trim.h"
#include "mupdf_budget.h"
#include "mupdf_context.h"
#include "page_facts.h"
#include "pdf_file.h"

namespace zelk {
namespace {

// Room for the fonts a search meets page after page; MuPDF loads again
// what falls out.
constexpr size_t kStoreBytes = size_t{32} << 20;

}  // namespace

std::unique_ptr<SearchCopy> SearchCopy::open(const PdfFile& file, const std::string& password) {
  fz_context* ctx = newPrivateContext(kStoreBytes);
  if (!ctx) return nullptr;
  std::unique_ptr<SearchCopy> copy(new SearchCopy(ctx));
  PrivateContextScope scope(ctx);
  OpenError error;
  // Taken first: a switch meanwhile may have come before or after the
  // reopening, whose file is then not known to be the new one.
  copy->sourceSwitches_ = file.sourceSwitches();
  copy->file_ = file.reopen(error);
  if (!copy->file_) return nullptr;
  auto lock = copy->file_->lock();
  if (copy->file_->needsPassword() && !copy->file_->authenticate(password)) return nullptr;
  copy->pageCount_ = copy->file_->pageCount();
  if (copy->pageCount_ < 0) return nullptr;
  return copy;
}

SearchCopy::~SearchCopy() {
  {
    PrivateContextScope scope(ctx_);
    file_.reset();
  }
  fz_drop_context(ctx_);
}

bool SearchCopy::withPageText(int index, const std::function<void(const PageFacts&)>& use) {
  if (index < 0 || index >= pageCount_) return false;
  PrivateContextScope scope(ctx_);
  auto lock = file_->lock();
  std::shared_ptr<const PageFacts> facts;
  {
    // Refused memory, MuPDF makes do with less (a font left out, say) and
    // the page would lose hits: it is read through the document itself,
    // whose context can empty the shared store.
    const MuPdfBudget::Operation operation;
    facts = PageFacts::read(*file_, index, PageFacts::Reading::textOnly);
    if (operation.refused()) return false;
  }
  if (!facts) return false;
  use(*facts);
  return true;
}

void SearchCopy::releaseStore() { fz_empty_store(ctx_); }

bool SearchCopy::readsTheFileOf(const PdfFile& file) const {
  return file.sourceSwitches() == sourceSwitches_;
}

SearchCopyOpening::SearchCopyOpening(std::shared_ptr<const PdfFile> file, std::string password, bool atOnce) {
  auto open = [this, file = std::move(file), password = std::move(password)] {
    runGuarded("opening a search copy", [&] { copy_ = SearchCopy::open(*file, password); });
    noteEngineWork();
    finished_.store(true, std::memory_order_release);
  };
  if (atOnce) {
    open();
    return;
  }
  try {
    thread_ = std::thread(std::move(open));
  } catch (const std::system_error&) {
    // No thread to be had: searches read the document itself.
    finished_.store(true, std::memory_order_release);
  }
}

SearchCopyOpening::~SearchCopyOpening() {
  if (thread_.joinable()) thread_.join();
}

std::unique_ptr<SearchCopy> SearchCopyOpening::take() {
  if (!finished()) return nullptr;
  return std::move(copy_);
}

}  // namespace zelk
