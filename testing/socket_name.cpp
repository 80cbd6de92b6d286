/*
 * Binds a Unix stream socket to a path and closes it without unlinking the entry that bind
 * created.
 */
#include "socket_name.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace test_files {

bool leaveSocketName(const std::string& path) {
  sockaddr_un address{};
  // An equal length is refused too, leaving room for the terminating zero.
  if (path.size() >= sizeof(address.sun_path)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return bound;
}

}  // namespace test_files
