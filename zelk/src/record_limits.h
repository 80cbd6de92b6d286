#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelk {

// What one record read from a file, and one reply made of many, may carry.
// A file can make one string the text of thousands of objects; without
// these bounds each copy of it costs its full length.

// The longest argument a program can be started with: a link address past
// it cannot reach the desktop's opener, so it is no address at all.
inline constexpr size_t kMaxAddressBytes = 128 * 1024 - 1;
// Texts of a record (titles, notes, authors) longer than this are cut.
inline constexpr size_t kMaxRecordTextBytes = 64 * 1024;
// A reply of many records takes no further record once its records' texts
// reach this.
inline constexpr size_t kMaxReplyTextBytes = 8u << 20;

// `text` whole, or its first kMaxRecordTextBytes at most, cut between two
// characters and ended by "…".
std::string boundedRecordText(std::string_view text);
// The same of a C string, read no further than the bound: a null one is "".
std::string boundedRecordText(const char* text);

// The text bytes one reply has left; its records draw on it in order.
class ReplyTextBudget {
 public:
  // Takes `bytes`; false, and from then on always false, once the reply is
  // full.
  bool take(size_t bytes) {
    if (full_ || bytes > left_) return !(full_ = true);
    left_ -= bytes;
    return true;
  }

 private:
  size_t left_ = kMaxReplyTextBytes;
  bool full_ = false;
};

}  // namespace zelk
