#pragma once

#include <functional>
#include <memory>
#include <string>

typedef struct fz_context fz_context;

namespace zelk {

class PageFacts;
class PdfFile;

// The file of a document without changes, opened a second time for its
// searches alone, on a MuPDF context of its own. The shared context takes
// a lock around every keep, drop and allocation, because other threads draw
// the same document meanwhile; this copy is read by one thread at a time
// and needs none, which makes a whole search markedly faster. It shows the
// document as it is only while the document has no changes.
class SearchCopy {
 public:
  // Opens `file` again and unlocks it with `password` (empty for none);
  // null when that fails. Needs no lock of `file`.
  static std::unique_ptr<SearchCopy> open(const PdfFile& file, const std::string& password);
  ~SearchCopy();
  SearchCopy(const SearchCopy&) = delete;
  SearchCopy& operator=(const SearchCopy&) = delete;

  int pageCount() const { return pageCount_; }
  // Calls `use` with the text of page `index`; false when that page cannot
  // be read.
  bool withPageText(int index, const std::function<void(const PageFacts&)>& use);

 private:
  explicit SearchCopy(fz_context* ctx) : ctx_(ctx) {}
  fz_context* ctx_;
  std::shared_ptr<PdfFile> file_;  // used and dropped on ctx_ only
  int pageCount_ = 0;
};

}  // namespace zelk
