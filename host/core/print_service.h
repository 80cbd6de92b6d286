#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/os/printing.h"

namespace gui {

class MainThreadDispatcher;
class PdfRasterizer;
class RasterDocument;
class ServiceTable;

struct PrintPorts {
  PdfRasterizer& rasterizer;
  Printing& printing;
  MainThreadDispatcher& mainThread;
};

// The print jobs of the process, each on a thread of its own: it opens the
// file, asks the user through the print dialog on the main thread, and draws
// each chosen page onto the printer. A job that cannot print tells the user
// through the print port; the request that started it is answered before.
// The jobs are kept until they end, so that the program can wait for them.
class PrintJobs {
 public:
  explicit PrintJobs(const PrintPorts& ports);
  // Cancels the jobs (CancelJobs).
  ~PrintJobs();
  PrintJobs(const PrintJobs&) = delete;
  PrintJobs& operator=(const PrintJobs&) = delete;

  // Main thread. Throws when no thread can be started.
  void StartPrintJob(const std::string& url, const std::string& password);
  // Main thread, once the event loop has ended: dialogs still shown count as
  // cancelled; jobs that print finish.
  void WaitForJobs();
  // Main thread, as the program ends: as WaitForJobs, but a job that prints
  // stops before its next page, and a file it prints into is left as it was.
  void CancelJobs();

 private:
  struct Job;

  void PrintJob(Job& job);
  // Tells the user on the main thread why the job did not print.
  void TellPrintError(const std::string& title, const std::string& text);
  std::optional<PrintChoice> ShowPrintDialog(Job& job, int pageCount);
  void PrintPage(RasterDocument& document, int pageIndex, PrintDevice& device);
  // Joins the jobs that have ended.
  void ReapEndedJobs();

  PrintPorts ports_;
  std::vector<std::unique_ptr<Job>> jobs_;
};

// "/Print" {"url", "password" (optional)}: answered at once with {}.
void AddPrintService(ServiceTable& services, PrintJobs& jobs);

// The name a printed file goes by: the part of the path after its last
// separator, or the whole path.
std::string PrintDocumentName(const std::string& path);

}  // namespace gui
