#pragma once

#include <cstdint>

namespace zelk {

// A new file that has no name, and can never be given one, holding the
// first `length` bytes of the open file `from` (read by offset: its own
// position stays where it is): no other program can open or write it, and
// it is gone once the descriptor given back is closed. Made beside `from`
// where the folder allows it, on the same file system, whose copy may share
// the original's disk blocks; else in the system's temporary folder. Only
// where the file system keeps room for as large a file again once it is
// made: a save of the document must still fit beside its file. -1 with
// errno set when it cannot be made or `from` holds fewer bytes.
int unnamedCopyOf(int from, int64_t length);

}  // namespace zelk
