#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelk {

// What one reply of many records may carry. A file can make one string
// the text of thousands of objects; without this bound each copy of it
// costs its full length. A text is carried whole while the reply has room
// for it, so that a long note or title the user edits keeps its end; past
// that room a copy is cut.

// The longest argument a program can be started with: a link address past
// it cannot reach the desktop's opener, so it is no address at all.
inline constexpr size_t kMaxAddressBytes = 128 * 1024 - 1;
// A text of a record the reply has no room for is cut to this.
inline constexpr size_t kMaxRecordTextBytes = 64 * 1024;
// A reply of many records takes no further record once its records reach
// this.
inline constexpr size_t kMaxReplyTextBytes = 8u << 20;

// `text` whole, or its first kMaxRecordTextBytes at most, cut between two
// characters and ended by "…".
std::string boundedRecordText(std::string_view text);
// A C string (a null one is "") whole when `room` holds it, which it then
// takes from `room`; otherwise cut as boundedRecordText does. Reads no
// further than that needs.
std::string recordText(const char* text, size_t& room);
// Whether `given` is the cut form of the longer `stored`: a record that
// carried it gives it back unchanged, and `stored` must then stay as it is.
bool isCutFormOf(std::string_view given, std::string_view stored);

// The bytes one reply has left; its records draw on it in order.
class ReplyTextBudget {
 public:
  // Takes `bytes`; false, and from then on always false, once the reply is
  // full.
  bool take(size_t bytes) {
    if (full_ || bytes > left_) return !(full_ = true);
    left_ -= bytes;
    return true;
  }
  // The room a record's whole texts may fill.
  size_t left() const { return full_ ? 0 : left_; }

 private:
  size_t left_ = kMaxReplyTextBytes;
  bool full_ = false;
};

}  // namespace zelk
