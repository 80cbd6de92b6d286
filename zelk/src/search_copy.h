#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

typedef struct fz_context fz_context;

namespace zelk {

class PageFacts;
class PdfFile;

// The file of a document without changes, opened a second time for its
// searches alone, on a MuPDF context of its own. The shared context takes
// a lock around every keep, drop and allocation, because other threads draw
// the same document meanwhile; this copy is read by one thread at a time
// and needs none, which makes a whole search of a long text markedly
// faster. It shows what the document shows only while the document has no
// changes (and nothing rewrote the file in place: see PdfFile::reopen).
class SearchCopy {
 public:
  // Opens `file` again and unlocks it with `password` (empty for none);
  // null when that fails. Needs no lock of `file`.
  static std::unique_ptr<SearchCopy> open(const PdfFile& file, const std::string& password);
  ~SearchCopy();
  SearchCopy(const SearchCopy&) = delete;
  SearchCopy& operator=(const SearchCopy&) = delete;

  int pageCount() const { return pageCount_; }
  // Whether it is an opening of the file `file` reads from now: not once
  // the document was saved as another file, and reads that one.
  bool readsTheFileOf(const PdfFile& file) const;
  // Calls `use` with the text of page `index`, on the copy's context: `use`
  // touches no other document. False when the page cannot be read, as
  // when the copy's context is refused memory the shared one would find.
  bool withPageText(int index, const std::function<void(const PageFacts&)>& use);
  // Gives back the fonts and other resources MuPDF keeps for the next page
  // once a search has ended: nothing else can reclaim them, and an idle
  // copy keeps only the document's structure.
  void releaseStore();

 private:
  explicit SearchCopy(fz_context* ctx) : ctx_(ctx) {}
  fz_context* ctx_;
  std::shared_ptr<PdfFile> file_;  // used and dropped on ctx_ only
  int pageCount_ = 0;
  uint64_t sourceSwitches_ = 0;  // of the document's file as it was opened
};

// A search copy opened on a thread of its own: a long document's page tree
// takes a while to read, and neither the search's first hits nor the
// document's other messages wait for it meanwhile. With `atOnce` it opens
// on the calling thread before the constructor returns, so that tests read
// the same pages the same way every time.
class SearchCopyOpening {
 public:
  SearchCopyOpening(std::shared_ptr<const PdfFile> file, std::string password, bool atOnce);
  // Waits for the opening to end; a copy not taken is dropped.
  ~SearchCopyOpening();
  SearchCopyOpening(const SearchCopyOpening&) = delete;
  SearchCopyOpening& operator=(const SearchCopyOpening&) = delete;

  bool finished() const { return finished_.load(std::memory_order_acquire); }
  // The copy, once finished: null before, when it could not be opened, or
  // once taken.
  std::unique_ptr<SearchCopy> take();

 private:
  std::unique_ptr<SearchCopy> copy_;  // written before finished_ is set
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace zelk
