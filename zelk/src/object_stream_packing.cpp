#include "object_stream_packing.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <memory>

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

}  // namespace

bool packObjectStreams(const std::string& input, const std::string& password, const std::string& output,
                       const std::function<bool(int percent)>& progress, std::string& error) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(input.c_str(), password.c_str());
    QPDFWriter writer(pdf, output.c_str());
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.setCompressStreams(true);
    writer.setPreserveUnreferencedObjects(false);
    writer.setPreserveEncryption(true);
    writer.registerProgressReporter(std::make_shared<Reporter>(progress));
    writer.write();
    return true;
  } catch (const Stopped&) {
    error = "stopped";
  } catch (const std::exception& failure) {
    // The library's messages name the file and the object, never a password.
    error = std::string("the objects could not be packed: ") + failure.what();
  }
  return false;
}

}  // namespace zelk
