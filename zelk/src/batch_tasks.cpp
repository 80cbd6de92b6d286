/*
 * Turns a merge, split or compress request into work that runs later. The checks come first: they
 * open each input, test page numbers and the output's place, and either fill a TaskRefusal or
 * return a PreparedTask whose closure holds the opened files. Merge and split both go through
 * writePages, which grafts pages into a new document and writes it; compression rewrites its one
 * source through two temporary files. The closures read the cancel flag from TaskControl and
 * report progress to it as they go, reaching 100 only once the output is in place.
 */
#include "batch_tasks.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "common/replacement_file.h"
#include "common/utf8_check.h"
#include "document_writer.h"
#include "engine.h"
#include "image_recompression.h"
#include "mupdf_context.h"
#include "object_stream_packing.h"
#include "page_reorganizer.h"
#include "pdf_file.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;

// The pages one output takes from one source, in order.
struct PageRun {
  // Shared, so the file opened during the checks stays open until the work has copied from it.
  std::shared_ptr<PdfFile> source;
  // Zero-based and already checked against the source's page count; a page may appear more than
  // once.
  std::vector<int> pages;
};

// Fills the refusal and gives the empty result together, so a check can fail in one return
// statement.
std::optional<PreparedTask> refuse(TaskRefusal& refusal, int code, std::string error) {
  refusal = {code, std::move(error)};
  return std::nullopt;
}

// On success the file has at least one page and `pageCount` holds their number. On failure the
// result is null and `refusal` is already filled, so callers return without setting another
// reason. A missing password is tried as an empty one.
std::shared_ptr<PdfFile> openInput(const Json& object, int& pageCount, TaskRefusal& refusal) {
  const auto url = textField(object, "url");
  if (!url) {
    refusal = {kMalformed, "an input has no \"url\""};
    return nullptr;
  }
  OpenError error;
  auto file = openWithPassword(pathFromUrl(*url), textField(object, "password").value_or(""), error);
  if (!file) {
    refusal = {static_cast<int>(error.code), error.text};
    return nullptr;
  }
  // Held only until this function returns; the work takes the lock again when it runs.
  auto lock = file->lock();
  pageCount = file->pageCount();
  if (pageCount <= 0) {
    refusal = {kNotPdf, "the file has no readable page"};
    return nullptr;
  }
  return file;
}

// A bare file name such as "out.pdf" has an empty parent path, which means the current folder. The
// error code overload keeps a failed lookup from throwing; it counts as no folder.
bool folderExists(const fs::path& folder) {
  std::error_code error;
  return fs::is_directory(folder.empty() ? fs::path(".") : folder, error);
}

// Builds one output from the runs and writes it to `target`; partial output
// never stays behind (the writer renames a complete file into place).
// `done` and `total` count pages across the whole task for its progress.
TaskOutcome writePages(const std::vector<PageRun>& runs, const std::string& target, TaskControl& control,
                       size_t& done, size_t total) {
  fz_context* ctx = threadContext();
  if (!ctx) return {TaskOutcome::End::failed, "no MuPDF context"};
  std::shared_ptr<PdfFile> output;
  fz_try(ctx) { output = PdfFile::adopt(pdf_create_document(ctx)); }
  fz_catch(ctx) { return {TaskOutcome::End::failed, "cannot make a document"}; }
  auto outputLock = output->lock();
  // The outcome is carried out of the try block in these variables, because a return from inside
  // fz_try would skip MuPDF's unwinding of its error stack. The break on cancelling leaves only
  // the page loop.
  bool cancelled = false;
  bool grafted = true;
  std::string error;
  // One grafter serves all the runs, so that it has seen every copied page by the time the links
  // are made.
  PageGrafter grafter(ctx, output->document());
  for (const PageRun& run : runs) {
    // Each source is locked only while its own run is copied, and released before the next run's
    // source is locked.
    auto sourceLock = run.source->lock();
    fz_try(ctx) {
      for (const int index : run.pages) {
        if (control.cancelled()) {
          cancelled = true;
          break;
        }
        // The graft hands back a reference that is not needed here, so it is dropped at once.
        pdf_drop_obj(ctx, grafter.graft(run.source->document(), index));
        // Counts on across calls: for a split of 10 pages into 4 and 6, the first part ends at 90
        // * 4 / 10 = 36 percent and the second goes on from there.
        ++done;
        // The writing takes the last tenth.
        control.progress(90.0 * static_cast<double>(done) / static_cast<double>(total));
      }
    }
    fz_catch(ctx) {
      grafted = false;
      error = std::string("a page could not be copied: ") + fz_caught_message(ctx);
    }
    if (cancelled) return {TaskOutcome::End::cancelled, {}};
    if (!grafted) return {TaskOutcome::End::failed, error};
    // One report per input file at least.
    control.progress(90.0 * static_cast<double>(done) / static_cast<double>(total), true);
  }
  // The last point at which cancelling is noticed; the write that follows is not interrupted from
  // here.
  if (control.cancelled()) return {TaskOutcome::End::cancelled, {}};
  // Done after the last run, since a link may lead to a page that is copied later than its own.
  fz_try(ctx) { grafter.linkPages(); }
  fz_catch(ctx) { return {TaskOutcome::End::failed, std::string("links could not be copied: ") + fz_caught_message(ctx)}; }
  WriteRequest request;
  request.target = target;
  request.fullRewrite = true;
  request.modDate = saveDate(Engine::instance().testing());
  const WriteOutcome written = writeDocument(*output, request);
  if (!written.ok()) return {TaskOutcome::End::failed, written.error};
  return {};
}

// Opens each entry's file and collects its pages as one run, in the order of the entries. The
// first entry that fails refuses the whole merge.
std::optional<PreparedTask> prepareMerge(const Json& request, TaskRefusal& refusal) {
  const auto entries = request.find("entries");
  const auto output = textField(request, "output");
  if (entries == request.end() || !entries->is_array() || entries->empty() || !output || output->empty()) {
    return refuse(refusal, kMalformed, "\"entries\" and \"output\" are required");
  }
  auto runs = std::make_shared<std::vector<PageRun>>();
  size_t total = 0;
  for (const Json& entry : *entries) {
    if (!entry.is_object()) return refuse(refusal, kMalformed, "an entry is not an object");
    const auto indexes = entry.find("indexes");
    if (indexes != entry.end() && !indexes->is_array()) return refuse(refusal, kMalformed, "\"indexes\" is not a list");
    int pageCount = 0;
    PageRun run;
    run.source = openInput(entry, pageCount, refusal);
    if (!run.source) {
      // Of several inputs, the reason alone does not tell which one failed.
      if (const auto url = textField(entry, "url")) refusal.error = *url + ": " + refusal.error;
      return std::nullopt;
    }
    // Without "indexes" the whole file is taken. An empty list is accepted and adds no page, which
    // is why the total is checked after the loop.
    if (indexes == entry.end()) {
      for (int i = 0; i < pageCount; ++i) run.pages.push_back(i);
    } else {
      for (const Json& index : *indexes) {
        // Compared as 64-bit numbers before the cast to int, so that 4294967296 is refused instead
        // of wrapping to page 0. Order and repeats are kept: [2, 0, 2] takes the third page, the
        // first and the third again.
        if (!index.is_number_integer() || index.get<int64_t>() < 0 || index.get<int64_t>() >= pageCount) {
          return refuse(refusal, kMalformed, "a page index is outside its file");
        }
        run.pages.push_back(static_cast<int>(index.get<int64_t>()));
      }
    }
    total += run.pages.size();
    runs->push_back(std::move(run));
  }
  // Also keeps writePages from dividing by zero when it works out the progress.
  if (total == 0) return refuse(refusal, kMalformed, "no page to merge");
  const std::string target = pathFromUrl(*output);
  // The file name is empty when the path ends in a slash, which names a folder and not a file to
  // write.
  if (fs::path(target).filename().empty() || !folderExists(fs::path(target).parent_path())) {
    return refuse(refusal, kMalformed, "the output's folder does not exist");
  }
  PreparedTask task;
  task.output = *output;
  task.work = [runs, target, total](TaskControl& control) {
    size_t done = 0;
    TaskOutcome outcome = writePages(*runs, target, control, done, total);
    // writePages stops reporting at 90, so the rest is added here, and only for a finished output.
    if (outcome.end == TaskOutcome::End::finished) control.progress(100, true);
    return outcome;
  };
  return task;
}

// A part is named after its source; a long name is cut, at a whole
// character, so that the part's name, with its number and the " (k)" that
// saving beside a file of that name may add, stays within the 255 bytes
// file systems allow a name.
constexpr size_t kPartStemBytes = 200;

// The folder a split makes, removed with what was written into it unless
// the split finished.
class SplitFolder {
 public:
  explicit SplitFolder(fs::path path) : path_(std::move(path)) {}
  // The files go first, because rmdir removes only an empty folder.
  ~SplitFolder() {
    if (kept_) return;
    for (const auto& file : written_) ::unlink(file.c_str());
    ::rmdir(path_.c_str());  // left alone if someone else put files there
  }
  // A copy would remove the same folder a second time, or while the other still needs it.
  SplitFolder(const SplitFolder&) = delete;
  SplitFolder& operator=(const SplitFolder&) = delete;
  const fs::path& path() const { return path_; }
  // To be called for each part once it is written; a file not listed here would stay and keep the
  // folder from being removed.
  void wrote(const fs::path& file) { written_.push_back(file); }
  void keep() { kept_ = true; }

 private:
  fs::path path_;
  std::vector<fs::path> written_;
  bool kept_ = false;
};

// Every check that can refuse the request comes before the folder is made, so a refused split
// leaves nothing on the disk.
std::optional<PreparedTask> prepareSplit(const Json& request, TaskRefusal& refusal) {
  const auto url = textField(request, "url");
  const auto output = textField(request, "output");
  const auto ranges = request.find("ranges");
  if (!url || !output || output->empty() || ranges == request.end() || !ranges->is_array() || ranges->empty()) {
    return refuse(refusal, kMalformed, "\"url\", \"output\" and \"ranges\" are required");
  }
  int pageCount = 0;
  auto source = openInput(request, pageCount, refusal);
  if (!source) return std::nullopt;
  std::vector<std::vector<int>> parts;
  size_t total = 0;
  for (const Json& range : *ranges) {
    if (!range.is_array() || range.size() != 2 || !range[0].is_number_integer() || !range[1].is_number_integer()) {
      return refuse(refusal, kMalformed, "a range is not two integers");
    }
    const int64_t first = range[0].get<int64_t>();
    const int64_t end = range[1].get<int64_t>();
    // A range holds its first page and stops before its end: in a file of 10 pages, [0, 4] and [4,
    // 10] give parts of 4 and 6 pages, while [4, 4] is refused as empty. Ranges may overlap or
    // leave pages out.
    if (first < 0 || end <= first || end > pageCount) return refuse(refusal, kMalformed, "a range is outside the file");
    std::vector<int> pages;
    for (int64_t i = first; i < end; ++i) pages.push_back(static_cast<int>(i));
    total += pages.size();
    parts.push_back(std::move(pages));
  }
  const fs::path folder(pathFromUrl(*output));
  if (folder.filename().empty() || !folderExists(folder.parent_path())) {
    return refuse(refusal, kMalformed, "the output folder's parent does not exist");
  }
  // Made here, exclusively: an existing folder is never written into.
  if (::mkdir(folder.c_str(), 0777) != 0) {
    // A folder that already exists is a mistake in the request; other failures are reported as a
    // problem with the place itself.
    return refuse(refusal, errno == EEXIST ? kMalformed : kUnreadable,
                  std::string("cannot make the output folder: ") + std::strerror(errno));
  }
  // From here the closure owns the folder: when its last copy goes without keep() having been
  // called, the folder goes too.
  auto made = std::make_shared<SplitFolder>(folder);
  const std::string stem = fs::path(pathFromUrl(*url)).stem().string();
  // "report.pdf" gives "report-1.pdf", "report-2.pdf" and so on. A stem of 200 bytes with "-" and
  // ".pdf" makes 205, which leaves 50 bytes for the number and a suffix.
  const std::string base(folivra::utf8PrefixOfBytes(stem, kPartStemBytes));
  PreparedTask task;
  task.output = *output;
  task.work = [made, source, parts = std::move(parts), base, total](TaskControl& control) {
    size_t done = 0;
    for (size_t k = 0; k < parts.size(); ++k) {
      const fs::path target = made->path() / (base + "-" + std::to_string(k + 1) + ".pdf");
      TaskOutcome outcome = writePages({PageRun{source, parts[k]}}, target.string(), control, done, total);
      if (outcome.end != TaskOutcome::End::finished) return outcome;  // the folder goes
      // Noted only after the part is finished; a part that fails leaves no file of its own to
      // remove.
      made->wrote(target);
    }
    // Only when the last part is written; a return before this line lets the destructor clear the
    // folder.
    made->keep();
    control.progress(100, true);
    return TaskOutcome{};
  };
  return task;
}

// Shares of a compression's progress: images, then the rewrite, then the
// packing of objects.
constexpr double kImagesShare = 70;
// The rewrite reports nothing while it runs, so the bar steps from 70 to 75 when it is done.
constexpr double kRewrittenAt = 75;
// Packing moves the bar from 75 to 95: at 50 percent of the packing it stands at 75 + 20 * 50 /
// 100 = 85. The last 5 are for the checks and the replacing of the target.
constexpr double kPackingShare = 20;

struct CompressJob {
  std::shared_ptr<PdfFile> source;
  // The path of the source, needed beside the open document to compare sizes and to copy the
  // original bytes.
  std::string input;
  // Needed again after the opening: for writing the document, for packing the rewritten file and
  // for checking the result.
  std::string password;
  std::string target;
  double quality = 0;
  int pages = 0;  // the source's
};

// Images re-encoded in memory, the document rewritten, then its objects
// packed; each step's file is a temporary one beside the target, which
// gets the result only when it is smaller than the input, else the
// input's own bytes.
TaskOutcome compress(const CompressJob& job, TaskControl& control) {
  fz_context* ctx = threadContext();
  if (!ctx) return {TaskOutcome::End::failed, "no MuPDF context"};
  const TaskOutcome cancelled{TaskOutcome::End::cancelled, {}};
  // Two files, since packing reads the rewritten one while it writes the other.
  folivra::ReplacementFile rewritten(job.target);
  folivra::ReplacementFile packed(job.target);
  if (!rewritten.made() || !packed.made()) {
    const int error = rewritten.made() ? packed.error() : rewritten.error();
    return {TaskOutcome::End::failed, std::string("cannot write beside the output: ") + std::strerror(error)};
  }
  {
    // Covers both the change of the images in memory and the writing of the changed document.
    // Packing works on the temporary files alone, so the lock is released before it.
    auto lock = job.source->lock();
    ImageRecompression images;
    images.quality = job.quality;
    // One callback both reports progress and asks whether to stop; `done` is a fraction, so 0.5
    // shows as 35 percent.
    images.stop = [&control](double done) {
      control.progress(kImagesShare * done);
      return control.cancelled();
    };
    if (!recompressImages(ctx, job.source->document(), images)) return cancelled;
    WriteRequest request;
    request.password = job.password;
    request.fullRewrite = true;
    request.modDate = saveDate(Engine::instance().testing());
    const WriteOutcome written = writeDocumentInto(*job.source, request, rewritten);
    if (!written.ok()) return {TaskOutcome::End::failed, written.error};
  }
  control.progress(kRewrittenAt, true);
  if (control.cancelled()) return cancelled;
  std::string error;
  const auto packing = [&control](int percent) {
    control.progress(kRewrittenAt + kPackingShare * percent / 100.0);
    return control.cancelled();
  };
  if (!packObjectStreams(rewritten.descriptor(), job.password, packed.descriptor(), packing, error)) {
    // The packer returns false both when it was stopped and when it failed; the cancel flag tells
    // the two apart.
    return control.cancelled() ? cancelled : TaskOutcome{TaskOutcome::End::failed, error};
  }
  std::error_code failure;
  const auto before = fs::file_size(job.input, failure);
  if (failure) return {TaskOutcome::End::failed, "cannot read the input's size: " + failure.message()};
  const auto after = packed.size();
  // An equal size counts as no gain, and so does a size that cannot be read: in both cases the
  // input is copied over the packed result.
  if (!after || *after >= before) {
    // Never a larger file: the input's own bytes instead, all of them.
    if (!packed.copyFrom(job.input) || packed.size() != before) {
      return {TaskOutcome::End::failed, std::string("cannot copy the input: ") + std::strerror(errno)};
    }
  } else if (const std::string fault = writtenFileFault(packed.descriptor(), job.pages, job.password); !fault.empty()) {
    // A packed file cut short is smaller too.
    return {TaskOutcome::End::failed, fault};
  }
  // The target is untouched up to here, so cancelling now leaves whatever stood there before.
  if (control.cancelled()) return cancelled;
  if (!packed.replace(job.target)) {
    return {TaskOutcome::End::failed, std::string("cannot replace the output: ") + std::strerror(errno)};
  }
  control.progress(100, true);
  return {};
}

std::optional<PreparedTask> prepareCompress(const Json& request, TaskRefusal& refusal) {
  const auto url = textField(request, "url");
  const auto output = textField(request, "output");
  const auto quality = request.find("quality");
  if (!url || !output || output->empty() || quality == request.end() || !quality->is_number()) {
    return refuse(refusal, kMalformed, "\"url\", \"output\" and \"quality\" are required");
  }
  const double value = quality->get<double>();
  // Written as a negated test so that a NaN, for which each comparison is false, is refused as
  // well.
  if (!(value > 0 && value <= 1)) return refuse(refusal, kMalformed, "\"quality\" is outside (0, 1]");
  int pageCount = 0;
  auto source = openInput(request, pageCount, refusal);
  if (!source) return std::nullopt;
  const std::string target = pathFromUrl(*output);
  if (fs::path(target).filename().empty() || !folderExists(fs::path(target).parent_path())) {
    return refuse(refusal, kMalformed, "the output's folder does not exist");
  }
  auto job = std::make_shared<CompressJob>();
  job->source = std::move(source);
  job->input = pathFromUrl(*url);
  job->password = textField(request, "password").value_or("");
  job->target = target;
  job->quality = value;
  job->pages = pageCount;
  PreparedTask task;
  task.output = *output;
  task.work = [job](TaskControl& control) { return compress(*job, control); };
  return task;
}

}  // namespace

// A request without a "taskType" equals none of the names and so ends in the last refusal.
std::optional<PreparedTask> prepareTask(const Json& request, TaskRefusal& refusal) {
  const auto type = textField(request, "taskType");
  if (type == "Merge") return prepareMerge(request, refusal);
  if (type == "Split") return prepareSplit(request, refusal);
  if (type == "Compress") return prepareCompress(request, refusal);
  return refuse(refusal, kMalformed, "unknown \"taskType\"");
}

}  // namespace zelk
