#pragma once

#include <memory>
#include <optional>
#include <string>

namespace folivra {
class ReplacementFile;
}

namespace zelk {

class PdfFile;

// How one save writes a document.
struct WriteRequest {
  std::string target;  // a plain path
  // The password to protect the file with from now on; none keeps the
  // encryption the file was opened with, "" writes it unprotected.
  std::optional<std::string> newPassword;
  // The password the document was opened with: the written file is read
  // back with it when it keeps its encryption.
  std::string password;
  // Forces a full rewrite even where an incremental one would do.
  bool fullRewrite = false;
  // Once written incrementally, the document reads from the written file
  // (PdfFile::readFromSavedCopy): for a save to another file, which the
  // document is from then on, while other programs may still write the
  // file it was opened from.
  bool readFromWritten = false;
  // The target is the document's own file: a file another program put in
  // its place since the document was opened or last saved there (or wrote
  // into once saved) is not replaced, which would drop that program's work
  // unasked. The document itself is still whole and is written elsewhere.
  bool ownFile = false;
  // A PDF date text for the information's "ModDate", and the XMP packet's
  // modification date where there is one.
  std::string modDate;
};

struct WriteOutcome {
  // 0: written; else 8 (failed), 2 (target not writable) or 10 (the opened
  // file was written into by another program, or the own file replaced)
  int code = 0;
  std::string error;  // never holds the password
  bool incremental = false;
  bool ok() const { return code == 0; }
};

// Writes the document to `request.target` by atomic replace: into a new
// file in the target's folder, flushed, then renamed over the target, so
// that a failure leaves the target as it was and readers of the old file
// keep their bytes. Incremental (the bytes the document was opened from,
// then its changes) where MuPDF allows it and no new password is
// applied; else a full rewrite that drops unused objects but keeps every
// object number, so that ids known by object number survive. A new
// password is written as AES-256 with user and owner password both equal
// to it and the permissions the file had (everything for a file without
// encryption). Nothing is written from a file another
// program wrote into since it was opened. The caller holds the file's lock.
WriteOutcome writeDocument(PdfFile& file, const WriteRequest& request);
// The writing and reading back of writeDocument, into `temporary` (emptied
// first; `request.target` is not used), which then replaces nothing.
WriteOutcome writeDocumentInto(PdfFile& file, const WriteRequest& request,
                               folivra::ReplacementFile& temporary);

// Why the PDF just written to the open file `fd` is not whole, "" when it is: it ends
// with its end-of-file mark, opens with `password` without repair and its
// page tree holds `pages` pages. Writers may lose their last bytes without
// telling (a full disk met while closing), so every file is read back
// before it replaces anything.
std::string writtenFileFault(int fd, int pages, const std::string& password);

// A separate copy in memory of the document as it is now, for work that
// must leave the document itself alone, opened with the document's
// `password`; null (with `error`) when MuPDF fails. The caller holds the
// file's lock.
std::shared_ptr<PdfFile> copyInMemory(PdfFile& file, const std::string& password, std::string& error);

// The save time as a PDF date text, fixed in testing mode.
std::string saveDate(bool testing);

// A PDF date text: "D:" and at least year, month, day, hour and minute.
bool isPdfDate(const std::string& text);

}  // namespace zelk
