#pragma once

#include <functional>
#include <string>

namespace zelk {

// Rewrites the PDF in the open file `input` into the open file `output`
// (emptied first), each from its start through a copy of its descriptor,
// with its objects packed into compressed object streams, streams
// compressed and unreferenced objects dropped; encryption and passwords
// stay as they are. `progress` is told 0 to 100 as the writing goes and
// gives true to stop it. False with `error` (never holding the password)
// when it did not finish.
bool packObjectStreams(int input, const std::string& password, int output,
                       const std::function<bool(int percent)>& progress, std::string& error);

}  // namespace zelk
