#pragma once

typedef struct fz_context fz_context;

namespace zelk {

// The calling thread's MuPDF context: a clone of one process-wide context,
// so that all threads share MuPDF's resource store and font cache under
// its locks. Made on first use, dropped when the thread ends. Null only
// when MuPDF could not start.
fz_context* threadContext();

}  // namespace zelk
