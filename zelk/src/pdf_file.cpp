#include "pdf_file.h"

#include <fcntl.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "mupdf_context.h"
#include "unnamed_copy.h"

namespace zelk {
namespace {

// Far beyond any real page (the PDF format's own limit is 14,400 points).
constexpr double kMaxPagePoints = 1e6;

// One reference to a MuPDF object, dropped with its owner.
struct DropObject {
  fz_context* ctx;
  void operator()(pdf_obj* object) const { pdf_drop_obj(ctx, object); }
};
using KeptObject = std::unique_ptr<pdf_obj, DropObject>;

// MuPDF reports an unknown security handler only through its error text.
bool isEncryptionError(const char* message) {
  return message && (std::strstr(message, "encryption") || std::strstr(message, "crypt"));
}

// The open file `fd` to read as a stream, which takes the descriptor over
// (closed on failure); null (with `error`) when it is no regular file.
std::FILE* regularFileOf(int fd, OpenError& error) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    error = {OpenFailure::unreadable, "no access: not a file"};
    return nullptr;
  }
  // Reads of a regular file never block; the flag only mattered for the open.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file) {
    error = {OpenFailure::unreadable, std::string("no access: ") + std::strerror(errno)};
    ::close(fd);
  }
  return file;
}

// Codes 2 are decided before MuPDF sees the file, so that "missing" and "no
// access" are told apart from "damaged". Only a regular file is read: a FIFO
// would block the open, and a device such as /dev/zero would never end. The
// check is made on the opened descriptor, which is also what MuPDF reads, so
// the name cannot be swapped for something else in between. Gives the file,
// positioned at its start, or null.
std::FILE* openRegularFile(const std::string& path, OpenError& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int cause = errno;
    if (cause == ENOENT || cause == ENOTDIR) {
      error = {OpenFailure::unreadable, "file does not exist"};
    } else if (cause == ENXIO) {  // a socket
      error = {OpenFailure::unreadable, "no access: not a file"};
    } else {
      error = {OpenFailure::unreadable, std::string("no access: ") + std::strerror(cause)};
    }
    return nullptr;
  }
  return regularFileOf(fd, error);
}

}  // namespace

std::shared_ptr<PdfFile> PdfFile::open(const std::string& path, OpenError& error) {
  auto file = openSource(openRegularFile(path, error), error);
  if (file) {
    // What the name named as it was opened: the descriptor, not a second
    // look at the name, which may name another file by now.
    file->name_ = path;
    file->named_ = identityOf(file->source_);
  }
  return file;
}

std::shared_ptr<PdfFile> PdfFile::open(int fd, OpenError& error) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0 || ::lseek(copy, 0, SEEK_SET) != 0) {
    error = {OpenFailure::unreadable, std::string("no access: ") + std::strerror(errno)};
    if (copy >= 0) ::close(copy);
    return nullptr;
  }
  return openSource(regularFileOf(copy, error), error);
}

std::shared_ptr<PdfFile> PdfFile::openSource(std::FILE* opened, OpenError& error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> source(opened, &std::fclose);
  if (!source) return nullptr;
  const Stamp stamp = stampOf(source.get()).value_or(Stamp{});
  fz_context* ctx = threadContext();
  if (!ctx) {
    error = {OpenFailure::notPdf, "the PDF library could not start"};
    return nullptr;
  }
  pdf_document* doc = nullptr;
  fz_stream* stream = nullptr;
  fz_var(stream);
  fz_try(ctx) {
    stream = fz_open_file_ptr_no_close(ctx, source.get());
    doc = pdf_open_document_with_stream(ctx, stream);
  }
  fz_always(ctx) { fz_drop_stream(ctx, stream); }
  fz_catch(ctx) {
    const char* message = fz_caught_message(ctx);
    if (isEncryptionError(message)) {
      error = {OpenFailure::unsupportedEncryption, std::string("unsupported encryption: ") + message};
    } else {
      error = {OpenFailure::notPdf, std::string("not a PDF: ") + (message ? message : "")};
    }
    return nullptr;
  }
  auto file = std::shared_ptr<PdfFile>(new PdfFile(doc));
  file->sourceStamp_ = stamp;
  file->source_ = source.release();
  return file;
}

std::shared_ptr<PdfFile> PdfFile::blank(Size points, OpenError& error) {
  fz_context* ctx = threadContext();
  pdf_document* doc = nullptr;
  fz_var(doc);
  fz_try(ctx) {
    doc = pdf_create_document(ctx);
    pdf_obj* page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, points.width, points.height), 0, nullptr, nullptr);
    pdf_insert_page(ctx, doc, -1, page);
    pdf_drop_obj(ctx, page);
  }
  fz_catch(ctx) {
    pdf_drop_document(ctx, doc);
    error = {OpenFailure::notPdf, std::string("cannot make a document: ") + fz_caught_message(ctx)};
    return nullptr;
  }
  return std::shared_ptr<PdfFile>(new PdfFile(doc));
}

std::optional<PdfFile::Stamp> PdfFile::stampOf(std::FILE* file) {
  // By offset: the stream's own position is MuPDF's.
  return folivra::fileStampOf(::fileno(file));
}

std::optional<PdfFile::Identity> PdfFile::identityOf(std::FILE* file) {
  struct stat info {};
  if (!file || ::fstat(::fileno(file), &info) != 0) return std::nullopt;
  return Identity{info.st_dev, info.st_ino};
}

bool PdfFile::sourceRewritten() const {
  std::lock_guard guard(sourceMutex_);
  return source_ && stampOf(source_) != sourceStamp_;
}

bool PdfFile::fileChanged() const {
  std::lock_guard guard(sourceMutex_);
  if (source_ && stampOf(source_) != sourceStamp_) return true;
  if (saved_ && stampOf(saved_) != savedStamp_) return true;
  if (name_.empty() || !named_) return false;
  // A name that names nothing for now (a writer that removes the file
  // before it writes the new one) is no change yet: the new file is.
  struct stat info {};
  if (::stat(name_.c_str(), &info) != 0) return false;
  return Identity{info.st_dev, info.st_ino} != *named_;
}

void PdfFile::watchSavedFile(const std::string& path, int fd) {
  OpenError error;
  // Read-only, whatever the name holds by now.
  std::FILE* written = openRegularFile("/proc/self/fd/" + std::to_string(fd), error);
  const std::optional<Identity> identity = identityOf(written);
  const std::optional<Stamp> stamp = written ? stampOf(written) : std::nullopt;
  std::lock_guard guard(sourceMutex_);
  if (saved_) std::fclose(saved_);
  saved_ = nullptr;
  name_ = path;
  named_ = identity;
  // Read from, it is watched as the source already.
  if (!identity || !stamp || identityOf(source_) == identity) {
    if (written) std::fclose(written);
    return;
  }
  saved_ = written;
  savedStamp_ = *stamp;
}

std::shared_ptr<PdfFile> PdfFile::reopen(OpenError& error) const {
  // A copy of the descriptor, held while the file is opened: the document
  // may go on to read from a saved copy meanwhile, closing this one.
  int held = -1;
  int cause = 0;
  {
    std::lock_guard guard(sourceMutex_);
    if (!source_) {
      error = {OpenFailure::unreadable, "the document was made in memory"};
      return nullptr;
    }
    held = ::fcntl(::fileno(source_), F_DUPFD_CLOEXEC, 0);
    cause = errno;
  }
  if (held < 0) {
    error = {OpenFailure::unreadable, std::string("no access: ") + std::strerror(cause)};
    return nullptr;
  }
  // The descriptor's own entry opens the same file anew, even once its name
  // is gone or names another file; a copy of the descriptor would share its
  // read position with this document's reads.
  auto again = open("/proc/self/fd/" + std::to_string(held), error);
  ::close(held);
  // Checked once the new opening has read the file's structure: a rewrite
  // before or meanwhile shows.
  if (again && sourceRewritten()) {
    error = {OpenFailure::unreadable, "the file changed since it was opened"};
    return nullptr;
  }
  return again;
}

bool PdfFile::readFromSavedCopy(int fd) {
  // Its bytes after the opened ones are the save's; without the opened
  // ones' count the copy cannot be told apart from them.
  {
    std::lock_guard guard(sourceMutex_);
    if (!source_ || sourceStamp_.size <= 0) return false;
  }
  OpenError error;
  // A descriptor of its own, read-only, on the file the save made, whatever
  // its name holds by now.
  std::FILE* copy = openRegularFile("/proc/self/fd/" + std::to_string(fd), error);
  if (!copy) return false;
  const std::optional<Stamp> stamp = stampOf(copy);
  if (!stamp) {
    std::fclose(copy);
    return false;
  }
  if (!readFrom(copy, *stamp, false)) return false;
  copyTried_ = false;
  return true;
}

bool PdfFile::readFromPrivateCopy() {
  // Not again at every later change, each time copying the whole file.
  if (copyTried_) return false;
  copyTried_ = true;
  // Only lock() holders change the source, and the caller holds it.
  std::optional<Stamp> read;
  int from = -1;
  {
    std::lock_guard guard(sourceMutex_);
    if (!source_ || sourceStamp_.size <= 0) return false;
    read = sourceStamp_;
    from = ::fileno(source_);
  }
  OpenError error;
  std::FILE* copy = nullptr;
  if (const int fd = unnamedCopyOf(from, read->size); fd >= 0) copy = regularFileOf(fd, error);
  if (!copy) return false;
  // Bytes another program wrote, before or while they were copied, are not
  // the ones the document read.
  const std::optional<Stamp> stamp = stampOf(copy);
  if (stamp != read || sourceRewritten()) {
    std::fclose(copy);
    return false;
  }
  return readFrom(copy, *stamp, true);
}

bool PdfFile::readFrom(std::FILE* copy, const Stamp& stamp, bool watchReplaced) {
  fz_context* ctx = threadContext();
  fz_stream* stream = nullptr;
  fz_try(ctx) { stream = fz_open_file_ptr_no_close(ctx, copy); }
  fz_catch(ctx) {
    std::fclose(copy);
    return false;
  }
  fz_drop_stream(ctx, doc_->file);
  doc_->file = stream;
  std::lock_guard guard(sourceMutex_);
  if (!openedBytes_) openedBytes_ = sourceStamp_.size;
  if (watchReplaced && !saved_) {
    saved_ = source_;
    savedStamp_ = sourceStamp_;
  } else {
    std::fclose(source_);
  }
  source_ = copy;
  sourceStamp_ = stamp;
  ++sourceSwitches_;
  return true;
}

PdfFile::~PdfFile() {
  releasePageMap();
  pdf_drop_document(threadContext(), doc_);
  // The document read through this file until now.
  if (source_) std::fclose(source_);
  if (saved_) std::fclose(saved_);
}

bool PdfFile::needsPassword() {
  fz_context* ctx = threadContext();
  int needs = 0;
  fz_try(ctx) { needs = pdf_needs_password(ctx, doc_); }
  fz_catch(ctx) { needs = 0; }
  return needs != 0;
}

bool PdfFile::authenticate(const std::string& password) {
  fz_context* ctx = threadContext();
  int ok = 0;
  fz_try(ctx) { ok = pdf_authenticate_password(ctx, doc_, password.c_str()); }
  fz_catch(ctx) { ok = 0; }
  return ok != 0;
}

int PdfFile::claimedPageCount() {
  fz_context* ctx = threadContext();
  int count = -1;
  fz_try(ctx) { count = pdf_count_pages(ctx, doc_); }
  fz_catch(ctx) { count = -1; }
  return count;
}

size_t PdfFile::pagesInTree() { return pagesInTreeOf(doc_); }

int PdfFile::pageCount() { return realPageCount(doc_); }

namespace {

// Whether MuPDF's page lookup takes `kid` for a node of the page tree.
bool isPageTreeNode(fz_context* ctx, pdf_obj* kid) {
  pdf_obj* type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
  return type ? pdf_name_eq(ctx, type, PDF_NAME(Pages))
              : pdf_dict_get(ctx, kid, PDF_NAME(Kids)) && !pdf_dict_get(ctx, kid, PDF_NAME(MediaBox));
}

// The kid at `next` of a node's /Kids, moving `next` on, and whether page
// lookups take it for a node; a kid that cannot be read counts as a page.
pdf_obj* takeNextKid(fz_context* ctx, pdf_obj* kids, int& next, bool& isNode) {
  pdf_obj* kid = nullptr;
  isNode = false;
  fz_var(kid);
  fz_try(ctx) {
    kid = pdf_array_get(ctx, kids, next);
    isNode = isPageTreeNode(ctx, kid);
  }
  fz_catch(ctx) { isNode = false; }
  ++next;
  return kid;
}

// MuPDF finds a page by its index through the /Count of every node on the
// way, so a node that claims more pages than it holds hides each page
// after it. Sets every node's /Count, in memory, to the pages a lookup
// reaches through it; the root's never above what it states, and a tree
// whose root states no page at all is left as it is. Gives false when the
// tree loops back into itself: a lookup into such a loop fails whatever
// the counts say.
bool settlePageTreeCounts(fz_context* ctx, pdf_document* doc) {
  pdf_obj* root = nullptr;
  int64_t rootStates = 0;
  fz_try(ctx) {
    root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
    rootStates = pdf_dict_get_int(ctx, root, PDF_NAME(Count));
  }
  fz_catch(ctx) { return true; }
  if (!root || rootStates <= 0) return true;
  struct Frame {
    KeptObject node;
    KeptObject kids;
    int length = 0;
    int next = 0;
    int64_t pages = 0;
  };
  // Per object number: 0 not met, -1 on the way down, else 1 + its pages.
  std::vector<int64_t> state;
  auto numberOf = [&](pdf_obj* object) {
    const int number = pdf_is_indirect(ctx, object) ? pdf_to_num(ctx, object) : 0;
    if (number > 0 && static_cast<size_t>(number) >= state.size()) state.resize(static_cast<size_t>(number) + 1);
    return number;
  };
  bool loops = false;
  std::vector<Frame> path;
  auto enter = [&](pdf_obj* node) {
    Frame frame{KeptObject(pdf_keep_obj(ctx, node), {ctx}), KeptObject(nullptr, {ctx})};
    fz_try(ctx) {
      frame.kids.reset(pdf_keep_obj(ctx, pdf_dict_get(ctx, node, PDF_NAME(Kids))));
      frame.length = pdf_array_len(ctx, frame.kids.get());
    }
    fz_catch(ctx) { frame.length = 0; }
    if (const int number = numberOf(node)) state[number] = -1;
    path.push_back(std::move(frame));
  };
  enter(root);
  while (!path.empty()) {
    Frame& frame = path.back();
    if (frame.next < frame.length) {
      bool isNode = false;
      pdf_obj* kid = takeNextKid(ctx, frame.kids.get(), frame.next, isNode);
      if (!isNode) {
        ++frame.pages;
        continue;
      }
      const int number = numberOf(kid);
      if (number > 0 && state[number] == -1) {
        loops = true;
      } else if (number > 0 && state[number] > 0) {
        frame.pages += state[number] - 1;
      } else {
        enter(kid);
      }
      continue;
    }
    const int64_t pages = std::min<int64_t>(path.size() == 1 ? std::min(frame.pages, rootStates) : frame.pages,
                                            std::numeric_limits<int>::max());
    fz_try(ctx) {
      if (pdf_dict_get_int(ctx, frame.node.get(), PDF_NAME(Count)) != pages ||
          !pdf_is_int(ctx, pdf_dict_get(ctx, frame.node.get(), PDF_NAME(Count)))) {
        pdf_dict_put_int(ctx, frame.node.get(), PDF_NAME(Count), pages);
      }
    }
    fz_catch(ctx) {}
    if (const int number = numberOf(frame.node.get())) state[number] = pages + 1;
    path.pop_back();
    if (!path.empty()) path.back().pages += pages;
  }
  return !loops;
}

void dropMappedPages(fz_context* ctx, std::vector<pdf_obj*>& pages) {
  for (pdf_obj* page : pages) pdf_drop_obj(ctx, page);
  pages.clear();
}

// The first `count` pages, kept, as page lookups find them: the tree's
// leaves from left to right, which is their order once
// settlePageTreeCounts has set every node's /Count. Empty when the tree
// loops, or walking it costs far more than its pages (a tree that repeats
// its parts many times over).
std::vector<pdf_obj*> pageObjectsInOrder(fz_context* ctx, pdf_document* doc, int count) {
  std::vector<pdf_obj*> pages;
  if (count <= 0) return pages;
  pdf_obj* root = nullptr;
  int objects = 0;
  fz_try(ctx) {
    root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
    objects = pdf_xref_len(ctx, doc);
  }
  fz_catch(ctx) { return pages; }
  struct Frame {
    KeptObject kids;
    int length = 0;
    int next = 0;
    int number = 0;
  };
  std::vector<char> onPath(static_cast<size_t>(std::max(objects, 0)) + 1, 0);
  size_t stepsLeft = 4 * (static_cast<size_t>(count) + static_cast<size_t>(std::max(objects, 0)));
  std::vector<Frame> path;
  auto enter = [&](pdf_obj* node) {
    const int number = pdf_is_indirect(ctx, node) ? pdf_to_num(ctx, node) : 0;
    if (number > 0 && static_cast<size_t>(number) < onPath.size()) {
      if (onPath[number]) return false;
      onPath[number] = 1;
    }
    Frame frame{KeptObject(nullptr, {ctx})};
    frame.number = number;
    fz_try(ctx) {
      frame.kids.reset(pdf_keep_obj(ctx, pdf_dict_get(ctx, node, PDF_NAME(Kids))));
      frame.length = pdf_array_len(ctx, frame.kids.get());
    }
    fz_catch(ctx) { frame.length = 0; }
    path.push_back(std::move(frame));
    return true;
  };
  if (!root) return pages;
  // Room for every page first: pushing one then cannot fail with it kept.
  pages.reserve(static_cast<size_t>(count));
  enter(root);
  while (!path.empty() && pages.size() < static_cast<size_t>(count)) {
    if (stepsLeft-- == 0) break;
    Frame& frame = path.back();
    if (frame.next >= frame.length) {
      if (frame.number > 0 && static_cast<size_t>(frame.number) < onPath.size()) onPath[frame.number] = 0;
      path.pop_back();
      continue;
    }
    bool isNode = false;
    pdf_obj* kid = takeNextKid(ctx, frame.kids.get(), frame.next, isNode);
    if (isNode) {
      if (!enter(kid)) break;
      continue;
    }
    pages.push_back(pdf_keep_obj(ctx, kid));
  }
  if (pages.size() < static_cast<size_t>(count)) dropMappedPages(ctx, pages);
  return pages;
}

}  // namespace

void PdfFile::holdPageMap() {
  if (!pageMap_.empty() || !doc_) return;
  fz_context* ctx = threadContext();
  // Page lookups follow the nodes' counts: they are set to what the tree
  // holds first, as every page count does.
  pageMap_ = pageObjectsInOrder(ctx, doc_, realPageCount(doc_));
}

void PdfFile::releasePageMap() {
  if (!pageMap_.empty()) dropMappedPages(threadContext(), pageMap_);
}

int realPageCount(pdf_document* doc) {
  fz_context* ctx = threadContext();
  const bool lookupsReachAll = settlePageTreeCounts(ctx, doc);
  int stated = -1;
  fz_try(ctx) { stated = pdf_count_pages(ctx, doc); }
  fz_catch(ctx) { stated = -1; }
  if (stated <= 0) return stated;
  int count = static_cast<int>(std::min(static_cast<size_t>(stated), pagesInTreeOf(doc)));
  if (lookupsReachAll) return count;
  // Past a loop, the pages are those found by index before the first that
  // cannot be.
  for (int index = 0; index < count; ++index) {
    pdf_obj* page = nullptr;
    fz_try(ctx) { page = pdf_lookup_page_obj(ctx, doc, index); }
    fz_catch(ctx) { page = nullptr; }
    if (!page) return index;
  }
  return count;
}

size_t pagesInTreeOf(pdf_document* doc) {
  fz_context* ctx = threadContext();
  pdf_obj* root = nullptr;
  fz_try(ctx) { root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages"); }
  fz_catch(ctx) { return 0; }
  // Each object is taken once: a node or page reached again is a part of
  // the tree that repeats (or loops), and holds no further page.
  std::vector<bool> seen;
  auto firstVisit = [&](pdf_obj* object) {
    const int number = pdf_is_indirect(ctx, object) ? pdf_to_num(ctx, object) : 0;
    // The object table can grow on the way: MuPDF repairs a damaged file
    // when it first meets a broken object. A number beyond it names no
    // object at all.
    if (number > 0 && static_cast<size_t>(number) >= seen.size()) {
      seen.resize(static_cast<size_t>(std::max(pdf_xref_len(ctx, doc), 0)));
    }
    if (number <= 0 || static_cast<size_t>(number) >= seen.size()) return true;
    if (seen[number]) return false;
    seen[number] = true;
    return true;
  };
  // Nodes are kept while they wait: a repair drops the objects MuPDF had
  // loaded, and with them the references their arrays held.
  struct KeptNodes {
    fz_context* ctx;
    std::vector<pdf_obj*> objects;
    ~KeptNodes() {
      for (pdf_obj* object : objects) pdf_drop_obj(ctx, object);
    }
  } nodes{ctx, {}};
  auto keep = [&](pdf_obj* node) {
    nodes.objects.reserve(nodes.objects.size() + 1);
    nodes.objects.push_back(pdf_keep_obj(ctx, node));
  };
  size_t pages = 0;
  if (root && firstVisit(root)) keep(root);
  while (!nodes.objects.empty()) {
    const KeptObject node(nodes.objects.back(), {ctx});
    nodes.objects.pop_back();
    pdf_obj* kids = nullptr;
    int length = 0;
    fz_var(kids);
    fz_var(length);
    fz_try(ctx) {
      kids = pdf_keep_obj(ctx, pdf_dict_get(ctx, node.get(), PDF_NAME(Kids)));
      length = pdf_array_len(ctx, kids);
    }
    fz_catch(ctx) { length = 0; }
    const KeptObject keptKids(kids, {ctx});
    for (int i = 0; i < length; ++i) {
      pdf_obj* kid = nullptr;
      bool isNode = false;
      fz_var(kid);
      fz_var(isNode);
      // The same rule as MuPDF's page lookup tells nodes from pages.
      fz_try(ctx) {
        kid = pdf_array_get(ctx, kids, i);
        pdf_obj* type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
        isNode = type ? pdf_name_eq(ctx, type, PDF_NAME(Pages))
                      : pdf_dict_get(ctx, kid, PDF_NAME(Kids)) && !pdf_dict_get(ctx, kid, PDF_NAME(MediaBox));
      }
      fz_catch(ctx) { isNode = false; }
      if (!firstVisit(kid)) continue;
      if (isNode) {
        keep(kid);
      } else {
        ++pages;
      }
    }
  }
  return pages;
}

std::shared_ptr<const PageOverlay> PdfFile::overlay(int pageObject) const {
  const auto found = overlays_.find(pageObject);
  return found == overlays_.end() ? nullptr : found->second;
}

void PdfFile::setOverlay(int pageObject, std::shared_ptr<const PageOverlay> overlay) {
  if (overlay) overlays_[pageObject] = std::move(overlay);
  else overlays_.erase(pageObject);
}

pdf_obj* PdfFile::pageObject(int index) {
  if (index >= 0 && static_cast<size_t>(index) < pageMap_.size()) return pageMap_[static_cast<size_t>(index)];
  fz_context* ctx = threadContext();
  pdf_obj* page = nullptr;
  fz_try(ctx) { page = pdf_lookup_page_obj(ctx, doc_, index); }
  fz_catch(ctx) { page = nullptr; }
  return page;
}

std::optional<Size> PdfFile::paperPoints(int index) {
  fz_context* ctx = threadContext();
  pdf_obj* page = pageObject(index);
  if (!page) return std::nullopt;
  Size size{612, 792};
  fz_try(ctx) {
    fz_rect box;
    fz_matrix ctm;
    pdf_page_obj_transform(ctx, page, &box, &ctm);
    const fz_rect bounds = fz_transform_rect(box, ctm);
    const Size found{bounds.x1 - bounds.x0, bounds.y1 - bounds.y0};
    // A broken or absurd box must not reach the layout as NaN or infinity.
    auto usable = [](double v) { return std::isfinite(v) && v > 0 && v <= kMaxPagePoints; };
    if (usable(found.width) && usable(found.height)) size = found;
  }
  fz_catch(ctx) {}
  return size;
}

namespace {

std::shared_ptr<PdfFile> withPassword(std::shared_ptr<PdfFile> file, const std::string& password, OpenError& error) {
  if (!file) return nullptr;
  auto lock = file->lock();
  if (file->needsPassword() && !file->authenticate(password)) {
    error = {OpenFailure::wrongPassword, "wrong password"};
    return nullptr;
  }
  return file;
}

}  // namespace

std::shared_ptr<PdfFile> openWithPassword(const std::string& path, const std::string& password,
                                          OpenError& error) {
  return withPassword(PdfFile::open(path, error), password, error);
}

std::shared_ptr<PdfFile> openWithPassword(int fd, const std::string& password, OpenError& error) {
  return withPassword(PdfFile::open(fd, error), password, error);
}

}  // namespace zelk
