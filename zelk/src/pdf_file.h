#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/file_stamp.h"
#include "layout.h"

typedef struct pdf_document pdf_document;
typedef struct pdf_obj pdf_obj;

namespace zelk {

struct PageOverlay;

// Failure codes of opening a file, as the protocol numbers them.
enum class OpenFailure : int {
  none = 0,
  unreadable = 2,             // missing, no access
  notPdf = 3,                 // not a PDF, damaged beyond repair
  wrongPassword = 4,
  unsupportedEncryption = 5,  // unknown security handler
};

// The text of the widget being typed into, moved inside its box so that
// its caret stays in sight: frames draw it so, files and pictures do not.
struct FieldScroll {
  int widgetObject = 0;
  // Points the text moves, in MuPDF's page coordinates.
  double x = 0;
  double y = 0;
  bool operator==(const FieldScroll&) const = default;
};

struct OpenError {
  OpenFailure code = OpenFailure::none;
  std::string text;  // never contains the password
};

// One opened PDF. MuPDF documents are not thread-safe: every use from any
// thread happens while a lock() is held. Each thread uses its own MuPDF
// context.
class PdfFile : public std::enable_shared_from_this<PdfFile> {
 public:
  // Holds the document's mutex, and the file itself: whoever drops the last
  // other reference to the file meanwhile cannot free a locked mutex.
  class Lock {
   public:
    explicit Lock(std::shared_ptr<PdfFile> file) : file_(std::move(file)), guard_(file_->mutex_) {}

   private:
    std::shared_ptr<PdfFile> file_;  // first member: released after the guard
    std::unique_lock<std::mutex> guard_;
  };

  // Holds the mutexes of two files, taken together so that two threads
  // locking the same pair in opposite order cannot deadlock; one mutex
  // when both are the same file.
  class PairLock {
   public:
    PairLock(std::shared_ptr<PdfFile> a, std::shared_ptr<PdfFile> b) : a_(std::move(a)), b_(std::move(b)) {
      if (a_ == b_) {
        a_->mutex_.lock();
      } else {
        std::lock(a_->mutex_, b_->mutex_);
      }
    }
    ~PairLock() {
      a_->mutex_.unlock();
      if (a_ != b_) b_->mutex_.unlock();
    }
    PairLock(const PairLock&) = delete;
    PairLock& operator=(const PairLock&) = delete;

   private:
    std::shared_ptr<PdfFile> a_, b_;
  };

  // Opens the file; on failure gives null and fills `error`. Does not ask
  // for a password: see needsPassword().
  static std::shared_ptr<PdfFile> open(const std::string& path, OpenError& error);
  // The same for the open file `fd`, read through a copy of the descriptor
  // (which shares its offset) from its start.
  static std::shared_ptr<PdfFile> open(int fd, OpenError& error);
  // Takes over a document made in memory.
  static std::shared_ptr<PdfFile> adopt(pdf_document* doc) { return std::shared_ptr<PdfFile>(new PdfFile(doc)); }
  // A new document of one blank page of `points` size.
  static std::shared_ptr<PdfFile> blank(Size points, OpenError& error);
  // The file this document reads from, opened once more, with a read
  // position of its own; null (with `error`) for a document made in memory
  // and for a file rewritten in place since it was opened, which no longer
  // holds what this document read. Needs no lock.
  std::shared_ptr<PdfFile> reopen(OpenError& error) const;
  // Whether another program wrote into the file this document reads from
  // since it was opened (false for a document made in memory). MuPDF reads
  // objects from the file as they are needed: the document no longer knows
  // its own pages then. A file replaced by a new one (as every save here
  // does) leaves the opened one as it was. Needs no lock.
  bool sourceRewritten() const;
  // Whether another program changed the document's file: wrote into the
  // file this document reads from, or the one it last saved, or put another
  // file in its name's place (a copy moved over it, an editor's save, which
  // writes a new file and renames it over the old). Needs lock(): a save
  // holds it while it puts its own file in the name's place.
  bool fileChanged() const;
  // The document's file is from now on the one at `path` its save wrote
  // through `fd` (and put in the name's place): fileChanged() watches that
  // one. Caller holds lock().
  void watchSavedFile(const std::string& path, int fd);
  // Reads from now on from the file open as `fd`: a copy of the document
  // written by an incremental save, which begins with every byte it was
  // opened from. The file this document reads from is then the one it was
  // saved as, and sourceRewritten() watches that one, not the file left
  // behind. False, reading on as before, when the copy cannot be opened.
  // Caller holds lock().
  bool readFromSavedCopy(int fd);
  // Reads from now on from a private copy of the file it reads, which no
  // other program can write: from the document's first change on, its
  // unsaved work must not depend on a file another program may rewrite in
  // place. The file stays the document's own, which fileChanged() goes on
  // watching. Tried once for each file the document reads (the one it was
  // opened from, then each it was saved as and reads on from); false,
  // reading on as before, when the copy cannot be made or the file no
  // longer holds the bytes the document read, and for a document made in
  // memory. Caller holds lock().
  bool readFromPrivateCopy();
  // How many of the source's bytes are the ones the document was opened
  // from, which an incremental save copies first; none while it reads the
  // file it was opened from, all of whose bytes are.
  std::optional<int64_t> openedBytes() const {
    std::lock_guard guard(sourceMutex_);
    return openedBytes_;
  }
  // How often the document went on to read from a saved copy: an opening
  // of its file (reopen()) made while this was another reads a file the
  // document no longer reads, which another program may write.
  uint64_t sourceSwitches() const {
    std::lock_guard guard(sourceMutex_);
    return sourceSwitches_;
  }
  ~PdfFile();
  PdfFile(const PdfFile&) = delete;
  PdfFile& operator=(const PdfFile&) = delete;

  [[nodiscard]] Lock lock() { return Lock(shared_from_this()); }
  pdf_document* document() const { return doc_; }

  // Caller holds lock().
  bool needsPassword();
  bool authenticate(const std::string& password);  // user or owner password
  // The count the page tree states, -1 when it cannot be read. Files may
  // state anything: the real pages are those paperPoints() finds.
  int claimedPageCount();
  // The pages the page tree holds, each counted once however often the
  // tree repeats or loops back to it.
  size_t pagesInTree();
  // The pages to work with: those the tree holds, never more than it
  // states; -1 when the tree cannot be read.
  int pageCount();
  // While held, paperPoints() finds pages through a map of the page tree
  // read once, in order, instead of walking the tree from its root for
  // every page: reading every page of a large flat tree takes linear time,
  // not quadratic. Nothing may change the page tree while it is held. A
  // tree that cannot be mapped is walked as before.
  void holdPageMap();
  void releasePageMap();
  // The page object at `index`, through the map while it is held; null
  // when the tree holds none there. Borrowed from the document.
  pdf_obj* pageObject(int index);
  // The page's crop box after its /Rotate, in points; US Letter for a page
  // whose box is missing, broken or absurd. None when the page tree holds
  // no page at `index`.
  std::optional<Size> paperPoints(int index);
  // What frames draw of the page (by object number) in place of some of
  // its own text; null for none.
  std::shared_ptr<const PageOverlay> overlay(int pageObject) const;
  void setOverlay(int pageObject, std::shared_ptr<const PageOverlay> overlay);
  // The field text that frames draw scrolled; none for none.
  const std::optional<FieldScroll>& fieldScroll() const { return fieldScroll_; }
  void setFieldScroll(std::optional<FieldScroll> scroll) { fieldScroll_ = scroll; }

 private:
  explicit PdfFile(pdf_document* doc) : doc_(doc) {}
  // Opens the document `source` holds, taking `source` over; null passes
  // an earlier failure on.
  static std::shared_ptr<PdfFile> openSource(std::FILE* source, OpenError& error);
  pdf_document* doc_;
  // The opened file the document reads from; none for one made in memory.
  std::FILE* source_ = nullptr;
  // Its stamp as it was opened: what another program writes into it
  // changes that.
  using Stamp = folivra::FileStamp;
  Stamp sourceStamp_;
  std::optional<int64_t> openedBytes_;
  uint64_t sourceSwitches_ = 0;
  bool copyTried_ = false;  // readFromPrivateCopy() of the source; under lock()
  // The name of the document's file (none for a file opened by descriptor
  // or made in memory), and which file it named when the document opened
  // or last saved it.
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
  };
  std::string name_;
  std::optional<Identity> named_;
  // The document's own file while it reads from another one, with its
  // stamp as last known: the file a save last wrote, or the one it was
  // opened from once it reads a private copy of it.
  std::FILE* saved_ = nullptr;
  Stamp savedStamp_;
  // Guards source_, sourceStamp_, openedBytes_ and sourceSwitches_, which are looked at
  // without lock() (by the render thread, before it draws) and change when
  // the document reads from a saved copy, and name_, named_, saved_ and
  // savedStamp_, which a save changes.
  mutable std::mutex sourceMutex_;
  // Reads from now on from `copy`, stamped `stamp`, which begins with every
  // byte the document was opened from, taking it over (closed on failure).
  // The file read until now stays watched as the document's own when
  // `watchReplaced` and no saved file is. Caller holds lock().
  bool readFrom(std::FILE* copy, const Stamp& stamp, bool watchReplaced);
  static std::optional<Stamp> stampOf(std::FILE* file);
  static std::optional<Identity> identityOf(std::FILE* file);
  std::vector<pdf_obj*> pageMap_;  // the pages in order, kept, while held
  std::mutex mutex_;
  std::map<int, std::shared_ptr<const PageOverlay>> overlays_;
  std::optional<FieldScroll> fieldScroll_;
};

// PdfFile::pagesInTree and PdfFile::pageCount of a document, whose file's
// lock the caller holds.
size_t pagesInTreeOf(pdf_document* doc);
int realPageCount(pdf_document* doc);

// Opens `path` with `password` for one-off work (properties, checks):
// includes the password step; wrongPassword when it does not open the file.
std::shared_ptr<PdfFile> openWithPassword(const std::string& path, const std::string& password,
                                          OpenError& error);
std::shared_ptr<PdfFile> openWithPassword(int fd, const std::string& password, OpenError& error);

}  // namespace zelk
