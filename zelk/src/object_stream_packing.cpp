#include "object_stream_packing.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>

namespace zelk {
namespace {

struct Stopped {};

class Reporter : public QPDFWriter::ProgressReporter {
 public:
  explicit Reporter(const std::function<bool(int)>& progress) : progress_(progress) {}
  void reportProgress(int percent) override {
    if (progress_(percent)) throw Stopped{};
  }

 private:
  const std::function<bool(int)>& progress_;
};

// The output file, whose closing is checked: the library closes its own
// files without looking, and a full disk met by the last bytes would pass
// unnoticed.
class CheckedOutput {
 public:
  // Writes from the start of the open file `fd`, emptied, through a copy of
  // the descriptor.
  explicit CheckedOutput(int fd) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return;
    if (::lseek(copy, 0, SEEK_SET) != 0 || ::ftruncate(copy, 0) != 0 || !(file_ = ::fdopen(copy, "wb"))) {
      const int cause = errno;
      ::close(copy);
      errno = cause;
    }
  }
  ~CheckedOutput() {
    if (file_) std::fclose(file_);
  }
  CheckedOutput(const CheckedOutput&) = delete;
  CheckedOutput& operator=(const CheckedOutput&) = delete;
  std::FILE* get() const { return file_; }
  // "" once every byte reached the disk, else why not.
  std::string close() {
    std::FILE* file = std::exchange(file_, nullptr);
    std::string cause;
    if (std::fflush(file) != 0) {
      cause = std::strerror(errno);
    } else if (std::ferror(file)) {
      // An earlier write failed; the reason it gave is gone by now.
      cause = "a write failed";
    } else if (::fsync(fileno(file)) != 0) {
      cause = std::strerror(errno);
    }
    if (std::fclose(file) != 0 && cause.empty()) cause = std::strerror(errno);
    if (cause.empty()) return {};
    return "the packed file could not be written: " + cause;
  }

 private:
  std::FILE* file_ = nullptr;
};

// The open file `fd` read from its start through a copy of the descriptor;
// null with errno set.
std::FILE* readerOf(int fd) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  std::FILE* file = ::lseek(copy, 0, SEEK_SET) == 0 ? ::fdopen(copy, "rb") : nullptr;
  if (!file) {
    const int cause = errno;
    ::close(copy);
    errno = cause;
  }
  return file;
}

}  // namespace

bool packObjectStreams(int input, const std::string& password, int output,
                       const std::function<bool(int percent)>& progress, std::string& error) {
  try {
    std::FILE* source = readerOf(input);
    if (!source) {
      error = std::string("cannot read the file to pack: ") + std::strerror(errno);
      return false;
    }
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    // The library closes the source with itself.
    pdf.processFile("file to pack", source, true, password.c_str());
    CheckedOutput file(output);
    if (!file.get()) {
      error = std::string("cannot open the packed file: ") + std::strerror(errno);
      return false;
    }
    QPDFWriter writer(pdf);
    writer.setOutputFile("packed file", file.get(), false);
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.setCompressStreams(true);
    writer.setPreserveUnreferencedObjects(false);
    writer.setPreserveEncryption(true);
    writer.registerProgressReporter(std::make_shared<Reporter>(progress));
    writer.write();
    error = file.close();
    return error.empty();
  } catch (const Stopped&) {
    error = "stopped";
  } catch (const std::exception& failure) {
    // The library's messages name the file and the object, never a password.
    error = std::string("the objects could not be packed: ") + failure.what();
  }
  return false;
}

}  // namespace zelk
