#pragma once

#include <string>

namespace test_files {

// Leaves a Unix socket's name at `path`: the name stays after the socket
// closes, and the name is all that a program opening the path meets. False
// when the socket cannot be bound there.
bool leaveSocketName(const std::string& path);

}  // namespace test_files
