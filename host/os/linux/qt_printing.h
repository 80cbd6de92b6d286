#pragma once

#include <memory>
#include <vector>

#include "host/os/printing.h"

class QPrinter;
class QPrintDialog;

namespace gui {

// A print job on a QPrinter, painted from the job's thread.
class QtPrintDevice final : public PrintDevice {
 public:
  // The printer carries the user's choices; its copies are left to the job.
  explicit QtPrintDevice(std::unique_ptr<QPrinter> printer);
  ~QtPrintDevice() override;

  bool begin(const std::string& documentName) override;
  int areaWidth() override;
  int areaHeight() override;
  bool startPage() override;
  void drawPicture(const std::uint8_t* bgra, int width, int height, int x, int y, int drawnWidth,
                   int drawnHeight) override;
  void end() override;

 private:
  struct Painting;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<Painting> painting_;
  bool firstPage_ = true;
};

// The choices a print dialog left on its printer, without the device.
PrintChoice ChoiceOfPrinter(const QPrinter& chosen);

// The print dialog of Qt, shown without a nested event loop.
class QtPrinting final : public Printing {
 public:
  ~QtPrinting() override;
  void showPrintDialog(int pageCount, std::function<void(std::optional<PrintChoice>)> done) override;
  void cancelDialogs() override;

 private:
  std::vector<QPrintDialog*> dialogs_;
};

}  // namespace gui
