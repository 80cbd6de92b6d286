#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/os/printing.h"

class QPrinter;
class QPrintDialog;

namespace folivra {
class ReplacementFile;
}

namespace gui {

// A print job on a QPrinter, painted from the job's thread. A document
// printed into a file is written beside it under a name of its own and
// renamed over it once whole, so that a print that fails or is cancelled
// leaves the file as it was.
class QtPrintDevice final : public PrintDevice {
 public:
  // The printer carries the user's choices; its copies are left to the job.
  explicit QtPrintDevice(std::unique_ptr<QPrinter> printer);
  ~QtPrintDevice() override;

  std::string outputFile() override;
  bool begin(const std::string& documentName) override;
  int areaWidth() override;
  int areaHeight() override;
  bool startPage() override;
  void drawPicture(const std::uint8_t* bgra, int width, int height, int x, int y, int drawnWidth,
                   int drawnHeight) override;
  bool end() override;
  void cancel() override;

 private:
  struct Painting;
  // Points the printer at a new file beside the one chosen; false when none
  // can be made there.
  bool printIntoPartialFile(const std::string& chosen);

  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<Painting> painting_;
  bool firstPage_ = true;
  // The file chosen to print into, and the file written until the end;
  // empty and none for a printer.
  std::string chosen_;
  std::unique_ptr<folivra::ReplacementFile> partial_;
};

// The choices a print dialog left on its printer, without the device.
PrintChoice ChoiceOfPrinter(const QPrinter& chosen);

// The print dialog of Qt, shown without a nested event loop.
class QtPrinting final : public Printing {
 public:
  ~QtPrinting() override;
  void showPrintDialog(int pageCount, std::function<void(std::optional<PrintChoice>)> done) override;
  void cancelDialogs() override;
  void showPrintError(const std::string& title, const std::string& text) override;

 private:
  std::vector<QPrintDialog*> dialogs_;
};

}  // namespace gui
