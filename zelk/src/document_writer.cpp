#include "document_writer.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/replacement_file.h"
#include "document_info.h"
#include "mupdf_budget.h"
#include "mupdf_context.h"
#include "pdf_file.h"
#include "widget_appearances.h"
#include "wire.h"

namespace zelk {
namespace {

constexpr const char* kTestingDate = "D:20000101000000+00'00";
constexpr const char* kRewrittenError = "the file was changed by another program since it was opened";
// MuPDF keeps passwords in fixed buffers of this size, terminator included.
constexpr size_t kPasswordBuffer = 128;

int descriptorOfOutput(void* state) { return static_cast<int>(reinterpret_cast<intptr_t>(state)); }

void writeToDescriptor(fz_context* ctx, void* state, const void* data, size_t length) {
  if (!folivra::writeAll(descriptorOfOutput(state), data, length))
    fz_throw(ctx, FZ_ERROR_GENERIC, "cannot write: %s", std::strerror(errno));
}

void seekDescriptor(fz_context* ctx, void* state, int64_t offset, int whence) {
  if (::lseek(descriptorOfOutput(state), offset, whence) < 0) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek");
}

int64_t tellDescriptor(fz_context* ctx, void* state) {
  const off_t at = ::lseek(descriptorOfOutput(state), 0, SEEK_CUR);
  if (at < 0) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot tell");
  return at;
}

// A stream reading a descriptor from its own offset (the writer's stays
// where it is), through a copy of it that the stream closes.
struct DescriptorReader {
  int fd;
  off_t at;
  unsigned char buffer[1 << 14];
};

int nextFromDescriptor(fz_context* ctx, fz_stream* stream, size_t) {
  auto* reader = static_cast<DescriptorReader*>(stream->state);
  ssize_t n;
  do {
    n = ::pread(reader->fd, reader->buffer, sizeof reader->buffer, reader->at);
  } while (n < 0 && errno == EINTR);
  if (n < 0) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot read: %s", std::strerror(errno));
  reader->at += n;
  stream->pos = reader->at;
  stream->rp = reader->buffer;
  stream->wp = reader->buffer + n;
  if (n == 0) return EOF;
  return *stream->rp++;
}

void seekInDescriptor(fz_context* ctx, fz_stream* stream, int64_t offset, int whence) {
  auto* reader = static_cast<DescriptorReader*>(stream->state);
  struct stat info {};
  if (whence == SEEK_END && ::fstat(reader->fd, &info) != 0) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek");
  const int64_t at = offset + (whence == SEEK_END ? info.st_size : whence == SEEK_CUR ? stream->pos : 0);
  if (at < 0) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek before the start");
  reader->at = at;
  stream->pos = at;
  stream->rp = stream->wp = reader->buffer;
}

void dropDescriptorReader(fz_context* ctx, void* state) {
  auto* reader = static_cast<DescriptorReader*>(state);
  ::close(reader->fd);
  fz_free(ctx, reader);
}

// MuPDF reads back what it wrote (an incremental save's earlier sections):
// from the descriptor itself, which no name can stand in for.
fz_stream* descriptorAsStream(fz_context* ctx, void* state) {
  auto* reader = fz_malloc_struct(ctx, DescriptorReader);
  reader->fd = ::fcntl(descriptorOfOutput(state), F_DUPFD_CLOEXEC, 0);
  if (reader->fd < 0) {
    fz_free(ctx, reader);
    fz_throw(ctx, FZ_ERROR_GENERIC, "cannot read back: %s", std::strerror(errno));
  }
  // Dropped (the copy closed) also when the stream cannot be made.
  fz_stream* stream = fz_new_stream(ctx, reader, nextFromDescriptor, dropDescriptorReader);
  stream->seek = seekInDescriptor;
  return stream;
}

void truncateDescriptor(fz_context* ctx, void* state) {
  const int fd = descriptorOfOutput(state);
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0 || ::ftruncate(fd, at) != 0) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot truncate");
}

// An output that writes from the start of the open file `fd`, and leaves
// it open: MuPDF's own file outputs open their file by name.
fz_output* newDescriptorOutput(fz_context* ctx, int fd) {
  if (::lseek(fd, 0, SEEK_SET) < 0 || ::ftruncate(fd, 0) != 0) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot empty the file");
  fz_output* out =
      fz_new_output(ctx, 8192, reinterpret_cast<void*>(static_cast<intptr_t>(fd)), writeToDescriptor, nullptr, nullptr);
  out->seek = seekDescriptor;
  out->tell = tellDescriptor;
  out->as_stream = descriptorAsStream;
  out->truncate = truncateDescriptor;
  return out;
}

// Copies the bytes the document was opened from into `out`: the first
// `length` of its file when it reads from a saved copy, all of them else.
void copyOriginalBytes(fz_context* ctx, pdf_document* doc, fz_output* out, std::optional<int64_t> length) {
  fz_try(ctx) {
    fz_seek(ctx, doc->file, 0, SEEK_SET);
    unsigned char buffer[1 << 16];
    int64_t left = length.value_or(std::numeric_limits<int64_t>::max());
    while (left > 0) {
      const size_t n =
          fz_read(ctx, doc->file, buffer, static_cast<size_t>(std::min<int64_t>(left, sizeof buffer)));
      if (n == 0) break;
      fz_write_data(ctx, out, buffer, n);
      left -= static_cast<int64_t>(n);
    }
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// Every writer ends a file with "%%EOF" and at most a few line ends: bytes
// lost at the end leave it without.
bool endsWithEndOfFileMark(int fd) {
  constexpr std::string_view kMark = "%%EOF";
  constexpr off_t kTail = 16;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  const off_t start = std::max<off_t>(0, info.st_size - kTail);
  std::string tail(static_cast<size_t>(info.st_size - start), '\0');
  if (::pread(fd, tail.data(), tail.size(), start) != static_cast<ssize_t>(tail.size())) return false;
  const auto end = tail.find_last_not_of(" \r\n\t\f");
  return end != std::string::npos && end + 1 >= kMark.size() &&
         tail.compare(end + 1 - kMark.size(), kMark.size(), kMark) == 0;
}

// Objects made and deleted again since the document was opened (a page's
// content written and then taken back) stay counted in MuPDF's length of the
// document, and an appended cross-reference table takes its /Size from that
// length: when the last objects made are such ones, the /Size claims objects
// the file holds nowhere, which other readers warn of. The section is written
// as if they had never been made. The document keeps its numbering
// afterwards: a later object must not take a number that a resource cached
// from a deleted one still answers to.
// A cross-reference stream needs none of this: it is itself an object made at
// the end, and its /Size covers it.
class UnmadeObjectsWithheld {
 public:
  UnmadeObjectsWithheld(fz_context* ctx, pdf_document* doc) : doc_(doc) {
    // One section of changes over the file's own, held whole: what MuPDF
    // makes of a document edited since it was opened.
    if (doc->has_xref_streams || doc->num_incremental_sections != 1 || doc->num_xref_sections < 2) return;
    pdf_xref& changes = doc->xref_sections[0];
    pdf_xref_subsec* whole = changes.subsec;
    if (!whole || whole->next || whole->start != 0 || whole->len != changes.num_objects ||
        changes.num_objects != doc->max_xref_len) {
      return;
    }
    // Never below what the file's own sections number.
    int floor = 1;
    for (int i = 1; i < doc->num_xref_sections; ++i) {
      floor = std::max({floor, doc->xref_sections[i].num_objects, claimedSize(ctx, doc->xref_sections[i].trailer)});
    }
    int end = doc->max_xref_len;
    while (end > floor && whole->table[end - 1].type == 0) --end;
    if (end == doc->max_xref_len) return;
    whole_ = whole;
    length_ = doc->max_xref_len;
    end_ = end;
    setLength(end);
  }
  ~UnmadeObjectsWithheld() {
    // Had the writing made an object, MuPDF would have resized the section
    // to hold it and the slots set aside would be gone: they stay so.
    const pdf_xref& changes = doc_->xref_sections[0];
    if (whole_ && changes.subsec == whole_ && whole_->len == end_ && changes.num_objects == end_ &&
        doc_->max_xref_len == end_) {
      setLength(length_);
    }
  }
  UnmadeObjectsWithheld(const UnmadeObjectsWithheld&) = delete;
  UnmadeObjectsWithheld& operator=(const UnmadeObjectsWithheld&) = delete;

 private:
  // Never throws, as the constructor must not.
  static int claimedSize(fz_context* ctx, pdf_obj* trailer) {
    int size = 0;
    fz_var(size);
    fz_try(ctx) { size = pdf_dict_get_int(ctx, trailer, PDF_NAME(Size)); }
    fz_catch(ctx) { size = 0; }
    return size;
  }
  void setLength(int length) {
    whole_->len = length;
    doc_->xref_sections[0].num_objects = length;
    doc_->max_xref_len = length;
  }

  pdf_document* doc_;
  pdf_xref_subsec* whole_ = nullptr;
  int length_ = 0;
  int end_ = 0;
};

// What the document's own encryption allows, in the bits a new one is
// written with. Revision 2 has no bits for filling forms, extraction for
// accessibility, assembly and faithful printing: its bits for annotating,
// copying, changing and printing cover them, and what stands in their
// later places means nothing.
int permissionsToKeep(fz_context* ctx, pdf_document* doc) {
  int permissions = pdf_document_permissions(ctx, doc);
  if (!doc->crypt || pdf_crypt_revision(ctx, doc->crypt) >= 3) return permissions;
  constexpr std::pair<int, int> kCoveredBy[] = {{PDF_PERM_FORM, PDF_PERM_ANNOTATE},
                                                {PDF_PERM_ACCESSIBILITY, PDF_PERM_COPY},
                                                {PDF_PERM_ASSEMBLE, PDF_PERM_MODIFY},
                                                {PDF_PERM_PRINT_HQ, PDF_PERM_PRINT}};
  for (const auto [later, covering] : kCoveredBy) {
    permissions = (permissions & covering) ? permissions | later : permissions & ~later;
  }
  return permissions;
}

}  // namespace

WriteOutcome writeDocument(PdfFile& file, const WriteRequest& request) {
  const std::filesystem::path target(request.target);
  if (target.filename().empty()) return {kUnreadable, "the target is not a file path"};
  if (request.ownFile && file.fileChanged()) return {kFileRewritten, kRewrittenError};
  folivra::ReplacementFile temporary(target);
  if (!temporary.made()) return {kUnreadable, std::string("cannot write there: ") + std::strerror(temporary.error())};
  WriteOutcome outcome = writeDocumentInto(file, request, temporary);
  if (!outcome.ok()) return outcome;
  // Also when the other program put its file there while this one was written.
  if (request.ownFile && file.fileChanged()) return {kFileRewritten, kRewrittenError};
  // A descriptor of the written file held past replace(), which closes the
  // one it wrote through: the document may go on reading from what it
  // saved, and watches it as its file from now on.
  const bool follow = outcome.incremental && request.readFromWritten;
  const int written = ::fcntl(temporary.descriptor(), F_DUPFD_CLOEXEC, 0);
  if (!temporary.replace(target)) {
    const int cause = errno;
    if (written >= 0) ::close(written);
    return {kUnreadable, std::string("cannot replace the target: ") + std::strerror(cause)};
  }
  if (written >= 0) {
    if (follow) file.readFromSavedCopy(written);
    file.watchSavedFile(target.string(), written);
    ::close(written);
  }
  return outcome;
}

WriteOutcome writeDocumentInto(PdfFile& file, const WriteRequest& request,
                               folivra::ReplacementFile& temporary) {
  if (request.newPassword && request.newPassword->size() >= kPasswordBuffer) {
    return {kFailed, "the password is too long"};
  }
  // What MuPDF has not read yet, and an incremental save's first part, come
  // from the opened file: written into by another program, it would give
  // that program's bytes as this document's, and the user's pages would be
  // gone behind a save reported done.
  if (file.sourceRewritten()) return {kFileRewritten, kRewrittenError};
  fz_context* ctx = threadContext();
  pdf_document* doc = file.document();
  WriteOutcome outcome;
  pdf_write_options options = pdf_default_write_options;
  fz_output* out = nullptr;
  fz_var(out);
  fz_try(ctx) {
    out = newDescriptorOutput(ctx, temporary.descriptor());
    writeModDate(ctx, doc, request.modDate);
    outcome.incremental = !request.fullRewrite && !request.newPassword && doc->file &&
                          pdf_can_be_saved_incrementally(ctx, doc);
    // What the edits added (a page's new content, an inserted picture's
    // pixels) is written compressed either way.
    options.do_compress = 1;
    options.do_compress_images = 1;
    options.do_compress_fonts = 1;
    if (outcome.incremental) {
      options.do_incremental = 1;
      copyOriginalBytes(ctx, doc, out, file.openedBytes());
    } else {
      options.do_garbage = 1;  // drops unused objects, keeps the numbers
      if (request.newPassword && request.newPassword->empty()) {
        options.do_encrypt = PDF_ENCRYPT_NONE;
      } else if (request.newPassword) {
        options.do_encrypt = PDF_ENCRYPT_AES_256;
        // A new password makes a file safer: what its own encryption
        // forbade (printing, copying) stays forbidden. One without any
        // allows everything.
        options.permissions = permissionsToKeep(ctx, doc);
        std::memcpy(options.upwd_utf8, request.newPassword->c_str(), request.newPassword->size() + 1);
        std::memcpy(options.opwd_utf8, request.newPassword->c_str(), request.newPassword->size() + 1);
      } else {
        options.do_encrypt = PDF_ENCRYPT_KEEP;
      }
    }
    // Every incremental save appends to the bytes the document was opened
    // from, whose cross-reference it must go on pointing back to; MuPDF
    // would point later saves at the section it has just written.
    const int64_t startxref = doc->startxref;
    // Put back once written, also when the writing failed.
    auto withheld = std::make_unique<WithheldPasswords>(ctx, doc);
    auto unmade = outcome.incremental ? std::make_unique<UnmadeObjectsWithheld>(ctx, doc) : nullptr;
    fz_try(ctx) {
      // Only the changes follow the original bytes; with none, nothing does.
      if (!outcome.incremental || doc->num_incremental_sections > 0) pdf_write_document(ctx, doc, out, &options);
      fz_close_output(ctx, out);
    }
    fz_always(ctx) {
      withheld.reset();
      unmade.reset();
      if (outcome.incremental) doc->startxref = startxref;
    }
    fz_catch(ctx) { fz_rethrow(ctx); }
  }
  fz_always(ctx) { fz_drop_output(ctx, out); }
  fz_catch(ctx) {
    outcome = {kFailed, std::string("the document could not be written: ") + fz_caught_message(ctx)};
  }
  // The passwords leave no copy behind in the options.
  std::memset(options.upwd_utf8, 0, sizeof options.upwd_utf8);
  std::memset(options.opwd_utf8, 0, sizeof options.opwd_utf8);
  if (!outcome.ok()) return outcome;
  // Also when the other program wrote while this document was being written.
  if (file.sourceRewritten()) return {kFileRewritten, kRewrittenError};
  // Counted after the writing, which may have repaired the document and
  // found more of it.
  const std::string fault = writtenFileFault(temporary.descriptor(), realPageCount(doc),
                                             request.newPassword.value_or(request.password));
  if (!fault.empty()) return {kFailed, fault};
  return outcome;
}

std::string writtenFileFault(int fd, int pages, const std::string& password) {
  if (!endsWithEndOfFileMark(fd)) return "the written file is incomplete";
  OpenError error;
  const auto written = openWithPassword(fd, password, error);
  if (!written) return "the written file does not open: " + error.text;
  auto lock = written->lock();
  fz_context* ctx = threadContext();
  const int found = written->pageCount();
  int repaired = 1;
  fz_try(ctx) { repaired = pdf_was_repaired(ctx, written->document()); }
  fz_catch(ctx) { repaired = 1; }
  if (repaired) return "the written file is incomplete";
  if (found != pages) {
    return "the written file holds " + std::to_string(found) + " pages instead of " + std::to_string(pages);
  }
  return {};
}

std::shared_ptr<PdfFile> copyInMemory(PdfFile& file, const std::string& password, std::string& error) {
  if (file.sourceRewritten()) {
    error = kRewrittenError;
    return nullptr;
  }
  const MuPdfBudget::WholeDocumentWork whole;
  fz_context* ctx = threadContext();
  fz_buffer* bytes = nullptr;
  fz_output* out = nullptr;
  fz_stream* in = nullptr;
  pdf_document* copy = nullptr;
  fz_var(bytes);
  fz_var(out);
  fz_var(in);
  fz_var(copy);
  // Writing a document whole makes MuPDF take it for one without
  // cross-reference streams: the document's next save would append a table
  // to a file whose sections are streams, after which some readers find
  // only the pages the file had before. The copy leaves the document as it was.
  pdf_document* doc = file.document();
  const int xrefStreams = doc->has_xref_streams;
  fz_try(ctx) {
    bytes = fz_new_buffer(ctx, 1 << 16);
    out = fz_new_output_with_buffer(ctx, bytes);
    // Written with its own encryption: writing without it would take
    // /Encrypt out of the document's own trailer, and its next save would
    // call its encrypted objects plain, for no reader to read.
    pdf_write_options options = pdf_default_write_options;
    options.do_encrypt = PDF_ENCRYPT_KEEP;
    pdf_write_document(ctx, doc, out, &options);
    fz_close_output(ctx, out);
    in = fz_open_buffer(ctx, bytes);
    copy = pdf_open_document_with_stream(ctx, in);
    if (pdf_needs_password(ctx, copy) && !pdf_authenticate_password(ctx, copy, password.c_str()))
      fz_throw(ctx, FZ_ERROR_GENERIC, "the copy does not open with the document's password");
  }
  fz_always(ctx) {
    doc->has_xref_streams = xrefStreams;
    fz_drop_stream(ctx, in);
    fz_drop_output(ctx, out);
    fz_drop_buffer(ctx, bytes);
  }
  fz_catch(ctx) {
    pdf_drop_document(ctx, copy);
    error = std::string("the document could not be copied: ") + fz_caught_message(ctx);
    return nullptr;
  }
  return PdfFile::adopt(copy);
}

std::string saveDate(bool testing) {
  if (testing) return kTestingDate;
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "D:%Y%m%d%H%M%S+00'00", &utc);
  return text;
}

bool isPdfDate(const std::string& text) {
  // Year, month, day, hour and minute at least.
  constexpr size_t kDigits = 12;
  if (text.size() < 2 + kDigits || text.compare(0, 2, "D:") != 0) return false;
  for (size_t i = 2; i < 2 + kDigits; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

}  // namespace zelk
