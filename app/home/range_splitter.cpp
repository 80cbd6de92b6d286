/*
 * Turns typed page ranges into the zero-based runs sent to the engine, in two steps: the splitter
 * reads the text without knowing the file, then clampToPages fits the runs to the page count.
 */
#include "home/range_splitter.h"

#include <algorithm>
#include <limits>

#include "base/src/text_util.h"

namespace folivra {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Beyond any file's last page.
constexpr std::int64_t kPastTheEnd = std::numeric_limits<std::int64_t>::max();

}  // namespace

std::vector<PageRange> RangeSplitter::split() {
  pos_ = 0;
  numbers_.clear();
  hyphen_ = false;
  ranges_.clear();
  // Characters other than digits, commas and hyphens are skipped, so "4 7" gives pages 4 and 7.
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (isDigit(c)) {
      consumeNumber();
      continue;
    }
    if (c == ',') {
      flush();
    } else if (c == '-') {
      hyphen_ = true;
    }
    ++pos_;
  }
  flush();
  return ranges_;
}

void RangeSplitter::consumeNumber() {
  const std::size_t start = pos_;
  while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
  std::optional<int> number = parseWholeNumber(text_.substr(start, pos_ - start));
  numbers_.push_back(number ? *number : kPastTheEnd);
}

void RangeSplitter::flush() {
  if (!numbers_.empty()) {
    // "1-5" gives one range and "3-" just page 3; in "1-3-5" the third number is dropped.
    if (hyphen_ && numbers_.size() >= 2) {
      ranges_.push_back({numbers_[0], numbers_[1]});
    } else {
      for (std::int64_t number : numbers_) ranges_.push_back({number, number});
    }
  }
  numbers_.clear();
  hyphen_ = false;
}

std::vector<PageRange> eachPageRanges(std::int64_t pageCount) {
  std::vector<PageRange> ranges;
  for (std::int64_t page = 1; page <= pageCount; ++page) ranges.push_back({page, page});
  return ranges;
}

// With 10 pages, 8-12 becomes {7, 10}, while 11-13 and the reversed 5-2 are dropped.
std::vector<PageRange> clampToPages(const std::vector<PageRange>& candidates, std::int64_t pageCount) {
  std::vector<PageRange> ranges;
  for (const PageRange& candidate : candidates) {
    const std::int64_t first = std::max<std::int64_t>(candidate.first, 1);
    const std::int64_t last = std::min(candidate.last, pageCount);
    if (last >= first) ranges.push_back({first - 1, last});
  }
  return ranges;
}

}  // namespace folivra
