#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace folivra {

// A run of pages. From the parser, `first` and `last` are page numbers
// counted from 1; as sent to the engine, `first` is the zero-based index of
// the first page and `last` the index just after the run.
struct PageRange {
  std::int64_t first = 0;
  std::int64_t last = 0;
  friend bool operator==(const PageRange&, const PageRange&) = default;
};

// Reads typed page ranges such as "1-5, 8, 11-13". Segments end at ","; a
// segment with a "-" and two numbers is one range from the first to the
// second, any other segment gives each of its numbers as one page. A digit
// run too long for an int reads as a page past the end of any file, so it
// is clamped or dropped like any other number beyond the page count.
class RangeSplitter {
 public:
  explicit RangeSplitter(std::string_view text) : text_(text) {}
  // The ranges in the order typed; reversed ones are kept for the caller to drop.
  std::vector<PageRange> split();

 private:
  void consumeNumber();
  void flush();

  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<std::int64_t> numbers_;
  bool hyphen_ = false;
  std::vector<PageRange> ranges_;
};

// One single-page range for each page of a file of `pageCount` pages.
std::vector<PageRange> eachPageRanges(std::int64_t pageCount);

// The ranges to send for a file of `pageCount` pages: each held within the
// file and made zero-based; a range left empty is dropped.
std::vector<PageRange> clampToPages(const std::vector<PageRange>& candidates, std::int64_t pageCount);

}  // namespace folivra
