#pragma once

#include <memory>
#include <string>

namespace zelk {

class PdfFile;

// Documents opened ahead of their connection. The program knows the file it
// was started with long before the application has built its window and
// asks for a connection; parsing a long document's page tree can run on
// another core meanwhile. Any thread.
class PreparedOpens {
 public:
  static PreparedOpens& instance();

  // Starts opening `path` and reading its page tree on a thread of its own.
  // A path already being prepared is not prepared twice. What no
  // connection takes is dropped after a while.
  void prepare(const std::string& path);
  // The prepared file for `path`, waiting for its preparation to end; null
  // when none was prepared, opening failed, or the file changed since. Each
  // preparation is taken once, so that every connection has its own
  // document. Never asks for a password: the caller still authenticates.
  std::shared_ptr<PdfFile> take(const std::string& path);
  // Drops every preparation; running ones discard their work.
  void clear();

 private:
  struct Entry;
  struct State;
  static State& state();
  static void run(std::shared_ptr<Entry> entry);
};

}  // namespace zelk
