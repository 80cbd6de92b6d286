#include "host/core/print_service.h"

#include <algorithm>
#include <atomic>

#include "common/same_file.h"
#include "host/core/main_thread_dispatcher.h"
#include "host/core/print_layout.h"
#include "host/core/request_members.h"
#include "host/core/window_service.h"
#include "host/os/pdf_rasterizer.h"

namespace gui {

using nlohmann::json;

struct PrintJobs::Job {
  std::string url;
  std::string password;
  std::thread thread;
  std::atomic<bool> ended = false;
  // Set as the program ends: the job stops before its next page.
  std::atomic<bool> stop = false;
  // The dialog's answer, shared with the main thread, which may answer after
  // the job has gone.
  struct Answer {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::optional<PrintChoice> choice;
    void give(std::optional<PrintChoice> given) {
      {
        std::lock_guard lock(mutex);
        if (done) return;
        done = true;
        choice = std::move(given);
      }
      answered.notify_all();
    }
  };
  std::shared_ptr<Answer> answer = std::make_shared<Answer>();
};

PrintJobs::PrintJobs(const PrintPorts& ports) : ports_(ports) {}

PrintJobs::~PrintJobs() { CancelJobs(); }

void PrintJobs::StartPrintJob(const std::string& url, const std::string& password) {
  ReapEndedJobs();
  auto job = std::make_unique<Job>();
  job->url = url;
  job->password = password;
  Job& started = *job;
  jobs_.push_back(std::move(job));
  try {
    started.thread = std::thread([this, &started] {
      PrintJob(started);
      started.ended = true;
    });
  } catch (...) {
    jobs_.pop_back();
    throw;
  }
}

void PrintJobs::WaitForJobs() {
  if (jobs_.empty()) return;
  ports_.printing.cancelDialogs();
  for (auto& job : jobs_) job->answer->give(std::nullopt);
  for (auto& job : jobs_) job->thread.join();
  jobs_.clear();
}

void PrintJobs::CancelJobs() {
  for (auto& job : jobs_) job->stop = true;
  WaitForJobs();
}

void PrintJobs::ReapEndedJobs() {
  std::erase_if(jobs_, [](std::unique_ptr<Job>& job) {
    if (!job->ended) return false;
    job->thread.join();
    return true;
  });
}

namespace {

// Fixed English, like the program's other file errors.
std::string NotPrintedTitle(const std::string& url) {
  return "The document \"" + PrintDocumentName(url) + "\" could not be printed.";
}

}  // namespace

void PrintJobs::PrintJob(Job& job) {
  std::unique_ptr<RasterDocument> document = ports_.rasterizer.open(job.url, job.password);
  if (!document) {
    TellPrintError(NotPrintedTitle(job.url), "The file could not be opened.");
    return;
  }
  // A file without pages prints nothing.
  const int pageCount = document->pageCount();
  if (pageCount <= 0) return;
  std::optional<PrintChoice> choice = ShowPrintDialog(job, pageCount);
  if (!choice || !choice->device) return;
  const auto range = choice->pageRange ? ClampPageRange(choice->firstPage, choice->lastPage, pageCount)
                                       : std::optional<PageRange>(PageRange{0, pageCount - 1});
  if (!range) return;
  PrintDevice& device = *choice->device;
  // The pages are read from the document while the output is written:
  // printing into the document's own file would replace it with blank pages.
  if (folivra::isSameFileOnDisk(device.outputFile(), job.url)) {
    TellPrintError("The document \"" + PrintDocumentName(job.url) + "\" cannot be printed into its own file.",
                   "Choose another output file; the document was left as it was.");
    return;
  }
  const std::string failed = "Check the printer, or the folder and the free space of the output file.";
  if (!device.begin(PrintDocumentName(job.url))) {
    TellPrintError(NotPrintedTitle(job.url), failed);
    return;
  }
  for (const int page : PrintOrder(*range, choice->copies, choice->collate, choice->reverse)) {
    if (job.stop) {
      device.cancel();
      return;
    }
    // A sheet the printer cannot start is left out.
    if (device.startPage()) PrintPage(*document, page, device);
  }
  if (!device.end()) TellPrintError(NotPrintedTitle(job.url), failed);
}

void PrintJobs::TellPrintError(const std::string& title, const std::string& text) {
  // A task that never runs (the loop ended) tells nobody, as nobody is left.
  ports_.mainThread.Post(
      [printing = &ports_.printing, title, text] { printing->showPrintError(title, text); });
}

std::optional<PrintChoice> PrintJobs::ShowPrintDialog(Job& job, int pageCount) {
  // The dialog is the main thread's; the job waits for its answer. A task
  // that never runs (the loop ended) is answered by WaitForJobs.
  ports_.mainThread.Post([printing = &ports_.printing, answer = job.answer, pageCount] {
    printing->showPrintDialog(pageCount,
                              [answer](std::optional<PrintChoice> choice) { answer->give(std::move(choice)); });
  });
  std::unique_lock lock(job.answer->mutex);
  job.answer->answered.wait(lock, [&] { return job.answer->done; });
  return std::move(job.answer->choice);
}

void PrintJobs::PrintPage(RasterDocument& document, int pageIndex, PrintDevice& device) {
  const auto size = document.pageSize(pageIndex);
  if (!size) return;
  const auto plan = PlanPagePicture(size->width, size->height, device.areaWidth(), device.areaHeight());
  if (!plan) return;
  // The engine draws at most kMaxRasterSide; the printer scales the rest, and
  // the placement keeps the planned picture's proportions.
  int width = plan->width, height = plan->height;
  if (const int longest = std::max(width, height); longest > kMaxRasterSide) {
    width = std::max(width * kMaxRasterSide / longest, 1);
    height = std::max(height * kMaxRasterSide / longest, 1);
  }
  auto pixels = document.renderPage(pageIndex, width, height);
  if (!pixels) return;
  Placement placement;
  if (plan->turned) {
    *pixels = TurnClockwise(*pixels, width, height);
    std::swap(width, height);
    placement = CentredPlacement(device.areaWidth(), device.areaHeight(), plan->height, plan->width);
  } else {
    placement = CentredPlacement(device.areaWidth(), device.areaHeight(), plan->width, plan->height);
  }
  device.drawPicture(pixels->data(), width, height, placement.x, placement.y, placement.width, placement.height);
}

std::string PrintDocumentName(const std::string& path) {
  const auto separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

void AddPrintService(ServiceTable& services, PrintJobs& jobs) {
  services.AddImmediate("/Print", [&jobs](const json& request) {
    const std::string url = RequiredString(request, "url");
    const std::string password = StringOr(request, "password");
    jobs.StartPrintJob(url, password);
    return json::object();
  });
}

}  // namespace gui
